// WebKitGTK redraws every running CSS animation at the display's frame rate, also when its timing
// only changes in steps, which keeps an idle widget busy. Every animation of the page moves in
// steps, so the page pauses each stepped animation and moves it on itself, once per step, at the
// step's boundary: an idle page then repaints only when something changes.

interface Stepped {
  animation: Animation;
  /** Timeline time at which the animation's local time was 0. */
  origin: number;
  /** Step boundaries within one iteration, as fractions of it, ascending, 0 and 1 included. */
  boundaries: number[];
  duration: number;
  delay: number;
  iterations: number;
  /** Local time of the next step, or null when the animation has ended. */
  due: number | null;
}

const stepsPattern = /^steps\(\s*(\d+)\s*(?:,\s*([a-z-]+)\s*)?\)$/;

/** The boundaries of one iteration, or null when some part of it is not stepped. */
export function stepBoundaries(
  keyframes: { offset: number | null; easing?: string }[],
): number[] | null {
  if (keyframes.length < 2) return null;
  const offsets = keyframes.map((frame, index) => frame.offset ?? index / (keyframes.length - 1));
  const boundaries = new Set<number>([0, 1]);
  for (let index = 0; index + 1 < keyframes.length; index += 1) {
    const from = offsets[index] ?? 0;
    const to = offsets[index + 1] ?? 1;
    if (to <= from) continue;
    const steps = stepsPattern.exec(keyframes[index]?.easing ?? "linear");
    if (!steps) return null;
    const count = Number(steps[1]);
    for (let step = 0; step <= count; step += 1) {
      const at = from + ((to - from) * step) / count;
      // Either direction of play meets the mirrored boundaries too.
      boundaries.add(at).add(1 - at);
    }
  }
  return [...boundaries].sort((a, b) => a - b);
}

/** Local time of the next boundary after `local`, or null when the animation has ended. */
export function nextBoundary(
  local: number,
  {
    boundaries,
    duration,
    delay,
    iterations,
  }: Pick<Stepped, "boundaries" | "duration" | "delay" | "iterations">,
): number | null {
  if (duration <= 0) return null;
  const active = local - delay;
  if (active < 0) return delay;
  const iteration = Math.floor(active / duration);
  if (iteration >= iterations) return null;
  const progress = active / duration - iteration;
  const next = boundaries.find((boundary) => boundary > progress + 1e-9) ?? 1;
  return delay + (iteration + next) * duration;
}

function timelineNow(): number | null {
  const time = document.timeline?.currentTime;
  return typeof time === "number" ? time : null;
}

function adopt(animation: Animation): Stepped | null {
  const effect = animation.effect;
  if (!(effect instanceof KeyframeEffect)) return null;
  const timing = effect.getComputedTiming();
  const duration = Number(timing.duration);
  const boundaries = stepBoundaries(
    effect.getKeyframes() as { offset: number | null; easing?: string }[],
  );
  const now = timelineNow();
  const local = animation.currentTime;
  if (!boundaries || now === null || typeof local !== "number" || !(duration > 0)) return null;
  animation.pause();
  const entry: Stepped = {
    animation,
    origin: now - local,
    boundaries,
    duration,
    delay: Number(timing.delay ?? 0),
    iterations: Number(timing.iterations ?? 1),
    due: null,
  };
  entry.due = nextBoundary(local, entry);
  return entry;
}

/** Steps the page's stepped animations by hand until the returned function is called. */
export function stepAnimationsByHand(): () => void {
  if (typeof document === "undefined" || typeof document.getAnimations !== "function") {
    return () => undefined;
  }
  const stepped = new Map<Animation, Stepped>();
  let timer: ReturnType<typeof setTimeout> | null = null;

  const collect = () => {
    for (const animation of document.getAnimations()) {
      if (stepped.has(animation) || animation.playState !== "running") continue;
      const entry = adopt(animation);
      if (entry) stepped.set(animation, entry);
    }
  };

  const tick = () => {
    timer = null;
    if (document.visibilityState === "hidden") return;
    collect();
    const now = timelineNow();
    if (now === null) return;
    let soonest = Infinity;
    for (const [animation, entry] of stepped) {
      const target = (animation.effect as KeyframeEffect | null)?.target;
      if (animation.playState === "idle" || !target?.isConnected) {
        stepped.delete(animation);
        continue;
      }
      const local = now - entry.origin;
      if (entry.due !== null && entry.due <= local) {
        animation.currentTime = local;
        entry.due = nextBoundary(local, entry);
      }
      if (entry.due !== null) soonest = Math.min(soonest, entry.due - local);
    }
    if (Number.isFinite(soonest)) timer = setTimeout(tick, Math.max(1, Math.ceil(soonest) + 1));
  };

  const reschedule = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(tick, 0);
  };

  document.addEventListener("animationstart", reschedule, true);
  document.addEventListener("visibilitychange", reschedule);
  reschedule();
  return () => {
    document.removeEventListener("animationstart", reschedule, true);
    document.removeEventListener("visibilitychange", reschedule);
    if (timer !== null) clearTimeout(timer);
    for (const animation of stepped.keys()) {
      if (animation.playState === "paused") animation.play();
    }
    stepped.clear();
  };
}
