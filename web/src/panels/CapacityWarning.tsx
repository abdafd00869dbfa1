/** The capacity line; nothing while the level is "ok". */
export function CapacityWarning(props: {
  capacity: { level: "ok" | "near" | "full"; remaining: number };
  full: string;
  near: (remaining: number) => string;
}) {
  const { level, remaining } = props.capacity;
  if (level === "ok") return null;
  return (
    <p className="capacity-warning" role="status" data-level={level}>
      {level === "full" ? props.full : props.near(remaining)}
    </p>
  );
}

export function UndoToast(props: { message: string; onUndo(): void }) {
  return (
    <div className="undo-toast" role="status">
      <span>{props.message}</span>
      <button type="button" onClick={props.onUndo}>
        되돌리기
      </button>
    </div>
  );
}
