export function ResizeGrip({ onStart }: { onStart: () => void }) {
  return (
    <button
      type="button"
      className="resize-grip"
      title="창 크기 조절"
      aria-label="창 크기 조절"
      onPointerDown={(event) => {
        if (event.button === 0) onStart();
      }}
    >
      <i />
      <i />
      <i />
    </button>
  );
}
