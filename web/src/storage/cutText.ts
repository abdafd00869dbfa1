/**
 * The text cut to at most `maxUnits` UTF-16 code units, never between the two halves of a
 * surrogate pair (a character outside the basic plane is kept whole or dropped whole).
 */
export function cutText(text: string, maxUnits: number): string {
  if (text.length <= maxUnits) return text;
  const last = text.charCodeAt(maxUnits - 1);
  const splitsPair = last >= 0xd800 && last <= 0xdbff;
  return text.slice(0, splitsPair ? maxUnits - 1 : maxUnits);
}
