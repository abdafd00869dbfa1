// The host takes alert ids of 1 to 240 of 0-9, A-Z, a-z, "-", ".", "_" and ":" only; an alert
// whose id (made from server text) holds anything else is notified under a token of this run, and
// a click on it is mapped back to the alert. The table keeps the latest tokens only: an alert
// older than that has left the history too.

const hostAlertId = /^[0-9A-Za-z._:-]{1,240}$/;
const tokenPrefix = "alert-token:";
const keptTokens = 100;

const idsByToken = new Map<string, string>();
const tokensById = new Map<string, string>();
let nextToken = 1;

/** The id the host is given for the alert: its own where the host takes it, else a token. */
export function hostAlertIdFor(alertId: string): string {
  if (hostAlertId.test(alertId) && !alertId.startsWith(tokenPrefix)) return alertId;
  const known = tokensById.get(alertId);
  if (known !== undefined) return known;
  const token = `${tokenPrefix}${nextToken++}`;
  idsByToken.set(token, alertId);
  tokensById.set(alertId, token);
  if (idsByToken.size > keptTokens) {
    const [oldest, id] = idsByToken.entries().next().value as [string, string];
    idsByToken.delete(oldest);
    tokensById.delete(id);
  }
  return token;
}

/** The alert id behind an id the host reported; an unknown token stays as it is. */
export function alertIdFromHost(hostId: string): string {
  return idsByToken.get(hostId) ?? hostId;
}
