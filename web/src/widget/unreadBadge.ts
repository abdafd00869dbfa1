/** The alert button's accessible name: the real unread count, when there is one. */
export function alertButtonLabel(unread: number): string {
  return unread > 0 ? `알림 보관함, 안 읽음 ${unread}개` : "알림 보관함";
}

/** The badge text, capped at 99; none for no unread alert. */
export function unreadBadgeText(unread: number): string | null {
  return unread > 0 ? String(Math.min(unread, 99)) : null;
}
