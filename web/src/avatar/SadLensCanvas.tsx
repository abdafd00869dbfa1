import { useEffect, useRef } from "react";

// SadLensCanvas — props: `eyesSrc` (the eyes image in the user's lens colour) and `maskSrc`
// (the mask of the sad eyes). Shows the lens colour only where the mask is opaque.

const size = 1254;

function loadExpressionImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.decoding = "async";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`표정 에셋을 불러오지 못했어요: ${address}`));
    image.src = address;
  });
}

function drawMasked(target: HTMLCanvasElement, eyes: HTMLImageElement, mask: HTMLImageElement) {
  const scratch = document.createElement("canvas");
  scratch.width = size;
  scratch.height = size;
  const work = scratch.getContext("2d");
  const visible = target.getContext("2d");
  if (!work || !visible) return;
  work.imageSmoothingEnabled = false;
  work.drawImage(eyes, 0, 0, size, size);
  work.globalCompositeOperation = "destination-in";
  work.drawImage(mask, 0, 0, size, size);
  work.globalCompositeOperation = "source-over";
  visible.clearRect(0, 0, size, size);
  visible.drawImage(scratch, 0, 0);
}

export function SadLensCanvas({ eyesSrc, maskSrc }: { eyesSrc: string; maskSrc: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    let current = true;
    Promise.all([loadExpressionImage(eyesSrc), loadExpressionImage(maskSrc)]).then(
      ([eyes, mask]) => {
        if (current && canvas.current) drawMasked(canvas.current, eyes, mask);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [eyesSrc, maskSrc]);
  return (
    <canvas
      ref={canvas}
      className="avatar-layer expression-sad-lens"
      width={size}
      height={size}
      aria-hidden="true"
    />
  );
}
