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

/** The bytes of one code point in UTF-8; a lone surrogate goes out as U+FFFD, three bytes. */
function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

/** The text cut to at most `maxBytes` bytes of UTF-8, between code points. */
export function cutTextToUtf8Bytes(text: string, maxBytes: number): string {
  let bytes = 0;
  let units = 0;
  for (const character of text) {
    bytes += utf8Length(character.codePointAt(0) ?? 0);
    if (bytes > maxBytes) return text.slice(0, units);
    units += character.length;
  }
  return text;
}
