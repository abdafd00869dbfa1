// Every animation of the page moves in steps. WebKitGTK redraws a running CSS or Web Animation at
// the display's frame rate whatever its timing (and keeps its display-refresh monitor waking
// while one merely exists), so the page runs none: one page timer writes each step's values as
// inline styles at the step's own instant, and an idle page wakes only when a step is due.

/** Inline style values by property name (kebab-case; custom properties too). */
export type StepStyle = Readonly<Record<string, string>>;

/**
 * One stepped animation: from `at` milliseconds into each period on, the element shows `style`
 * (an empty value: the stylesheet's own). Frames are in ascending order, the first at 0.
 */
export interface SteppedMotion {
  readonly period: number;
  readonly frames: readonly { readonly at: number; readonly style: StepStyle }[];
}

export interface MotionClock {
  now(): number;
  setTimer(run: () => void, delayMs: number): unknown;
  clearTimer(timer: unknown): void;
}

/** The index of the frame shown `elapsed` milliseconds after the motion started. */
export function frameAt(motion: SteppedMotion, elapsed: number): number {
  const phase = ((elapsed % motion.period) + motion.period) % motion.period;
  let index = 0;
  while (index + 1 < motion.frames.length && (motion.frames[index + 1]?.at ?? Infinity) <= phase) {
    index += 1;
  }
  return index;
}

/** Milliseconds from `elapsed` to the next frame boundary (always more than 0). */
export function untilNextFrame(motion: SteppedMotion, elapsed: number): number {
  const phase = ((elapsed % motion.period) + motion.period) % motion.period;
  const next = motion.frames[frameAt(motion, elapsed) + 1]?.at ?? motion.period;
  return next - phase;
}

interface Entry {
  element: HTMLElement;
  motion: SteppedMotion;
  /** Clock time at which the motion's phase was 0. */
  origin: number;
  shown: number | null;
}

function writeFrame(entry: Entry, index: number): void {
  const previous = entry.shown === null ? undefined : entry.motion.frames[entry.shown]?.style;
  const style = entry.motion.frames[index]?.style ?? {};
  for (const name of Object.keys(previous ?? {})) {
    if (!(name in style)) entry.element.style.removeProperty(name);
  }
  for (const [name, value] of Object.entries(style)) {
    if (previous?.[name] === value) continue;
    if (value === "") entry.element.style.removeProperty(name);
    else entry.element.style.setProperty(name, value);
  }
  entry.shown = index;
}

function clearFrame(entry: Entry): void {
  const style = entry.shown === null ? undefined : entry.motion.frames[entry.shown]?.style;
  for (const name of Object.keys(style ?? {})) entry.element.style.removeProperty(name);
  entry.shown = null;
}

function systemClock(): MotionClock {
  return {
    now: () => performance.now(),
    setTimer: (run, delayMs) => setTimeout(run, delayMs),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  };
}

/**
 * The page timer of the stepped motions: one timeout for the soonest step of all of them. It
 * stops while the page is hidden or the system asks for reduced motion, and on return shows every
 * motion where its own phase has got to.
 */
export class MotionTimer {
  private readonly entries = new Set<Entry>();
  private timer: unknown = null;
  private hidden = false;
  private reduced = false;

  constructor(private clock: MotionClock = systemClock()) {}

  /** Starts `motion` on `element` now (its phase 0 `offset` ms ago); answers the stop. */
  start(element: HTMLElement, motion: SteppedMotion, offset = 0): () => void {
    const entry: Entry = { element, motion, origin: this.clock.now() - offset, shown: null };
    this.entries.add(entry);
    if (!this.still) this.step(entry, this.clock.now());
    this.reschedule();
    return () => {
      this.entries.delete(entry);
      clearFrame(entry);
      this.reschedule();
    };
  }

  /** A hidden page: every motion stops where it is, and on return shows where its phase is. */
  setHidden(hidden: boolean): void {
    this.hidden = hidden;
    this.tick();
  }

  /** Reduced motion: every element shows the stylesheet's own values, and no step is taken. */
  setReduced(reduced: boolean): void {
    this.reduced = reduced;
    if (reduced) for (const entry of this.entries) clearFrame(entry);
    this.tick();
  }

  /** A clock of the caller's (tests freeze time with it); the motions keep their phase. */
  useClock(clock: MotionClock): void {
    this.cancel();
    const shift = clock.now() - this.clock.now();
    for (const entry of this.entries) entry.origin += shift;
    this.clock = clock;
    this.tick();
  }

  /** Shows each motion's frame of the clock's present time and waits for the next step. */
  tick(): void {
    this.cancel();
    if (this.still) return;
    const now = this.clock.now();
    for (const entry of this.entries) this.step(entry, now);
    this.reschedule();
  }

  private get still(): boolean {
    return this.hidden || this.reduced;
  }

  get running(): number {
    return this.entries.size;
  }

  private step(entry: Entry, now: number): void {
    const index = frameAt(entry.motion, now - entry.origin);
    if (index !== entry.shown) writeFrame(entry, index);
  }

  private cancel(): void {
    if (this.timer !== null) this.clock.clearTimer(this.timer);
    this.timer = null;
  }

  private reschedule(): void {
    this.cancel();
    if (this.still || this.entries.size === 0) return;
    const now = this.clock.now();
    let soonest = Infinity;
    for (const entry of this.entries) {
      soonest = Math.min(soonest, untilNextFrame(entry.motion, now - entry.origin));
    }
    // A timer may fire a little early; the next tick then finds the step still due and waits on.
    this.timer = this.clock.setTimer(() => this.tick(), Math.max(1, Math.ceil(soonest)));
  }
}

/** The page's one timer. */
export const motionTimer = new MotionTimer();
