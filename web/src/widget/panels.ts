// Which panel of the main widget is open. One panel at most; toggling the open one closes it.

export const panelNames = ["playlist", "memo", "todo", "alerts", "settings"] as const;

export type PanelName = (typeof panelNames)[number];

/** The open panel, or null when none is. */
export type OpenPanel = PanelName | null;

export function togglePanel(open: OpenPanel, name: PanelName): OpenPanel {
  return open === name ? null : name;
}
