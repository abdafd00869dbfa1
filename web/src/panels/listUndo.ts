// Deleting entries of a list with their places, and putting them back.

export interface RemovedEntry<T> {
  item: T;
  index: number;
}

/** The list without the entries that match, and the removed entries with their indexes. */
export function removeEntries<T>(
  list: readonly T[],
  matches: (item: T) => boolean,
): { list: T[]; removed: RemovedEntry<T>[] } {
  const removed: RemovedEntry<T>[] = [];
  const kept: T[] = [];
  list.forEach((item, index) => (matches(item) ? removed.push({ item, index }) : kept.push(item)));
  return { list: kept, removed };
}

/**
 * Puts removed entries back, in ascending index order, each at min(index, length), skipping any
 * whose id is in the list again.
 */
export function restoreEntries<T extends { id: string }>(
  list: readonly T[],
  removed: readonly RemovedEntry<T>[],
): T[] {
  const next = [...list];
  for (const { item, index } of [...removed].sort((a, b) => a.index - b.index)) {
    if (next.some((entry) => entry.id === item.id)) continue;
    next.splice(Math.min(index, next.length), 0, item);
  }
  return next;
}
