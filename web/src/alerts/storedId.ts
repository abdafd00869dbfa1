import { cutText } from "../storage/cutText";
import { textHash } from "../storage/textHash";

// The form in which the alert history keeps an alert id, and the rules' memory an id it has seen:
// at most 240 units, which is what the host takes for a notification. A longer id keeps its
// beginning and adds a hash of the whole id, so that two ids sharing their first 240 units stay
// two alerts. The hash is written in the characters an alert id may hold.

export const storedIdLimit = 240;

const hashDigits = 16; // textHash's length
const hashSeparator = ".";

/** The id as it is stored: itself up to the limit, else its beginning and a hash of it whole. */
export function storedId(id: string): string {
  if (id.length <= storedIdLimit) return id;
  const head = cutText(id, storedIdLimit - hashSeparator.length - hashDigits);
  return `${head}${hashSeparator}${textHash(id)}`;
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
