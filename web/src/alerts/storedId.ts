import { cutText } from "../storage/cutText";

// The form in which the alert history keeps an alert id, and the rules' memory an id it has seen:
// at most 240 units, which is what the host takes for a notification. A longer id keeps its
// beginning and adds a hash of the whole id, so that two ids sharing their first 240 units stay
// two alerts. The hash is written in the characters an alert id may hold.

export const storedIdLimit = 240;

const hashDigits = 16;
const hashSeparator = ".";

/** FNV-1a over the text's UTF-16 code units, 64 bits as 16 hexadecimal digits. */
function hashOfId(id: string): string {
  let hash = 0xcbf29ce484222325n;
  for (let index = 0; index < id.length; index += 1) {
    hash = ((hash ^ BigInt(id.charCodeAt(index))) * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(hashDigits, "0");
}

/** The id as it is stored: itself up to the limit, else its beginning and a hash of it whole. */
export function storedId(id: string): string {
  if (id.length <= storedIdLimit) return id;
  const head = cutText(id, storedIdLimit - hashSeparator.length - hashDigits);
  return `${head}${hashSeparator}${hashOfId(id)}`;
}

/**
 * Whether a remembered id is this id: remembered whole (as earlier versions kept it) or in its
 * stored form.
 */
export function isSameId(remembered: string | undefined, id: string): boolean {
  return remembered !== undefined && storedId(remembered) === storedId(id);
}

/** How earlier versions stored a long id: cut to its first 240 units, with nothing to tell. */
export function cutStoredId(id: string): string {
  return cutText(id, storedIdLimit);
}
