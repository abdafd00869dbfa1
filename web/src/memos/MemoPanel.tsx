import { useState } from "react";
import { CapacityWarning, UndoToast } from "../panels/CapacityWarning";
import { SaveFailure, UnreadableStorage } from "../panels/SaveFailure";
import { holdKeysWhileComposing } from "../panels/keyboard";
import { removeEntries, restoreEntries, type RemovedEntry } from "../panels/listUndo";
import { usePendingUndo } from "../panels/usePendingUndo";
import {
  editedMemo,
  memoColorLabels,
  memoCountLabel,
  memoPreview,
  newMemo,
  searchMemos,
} from "./memoPad";
import {
  createId,
  isMemoColor,
  memoCapacity,
  memoLimit,
  type Memo,
  type MemoColor,
} from "./memoStore";
import { unreadableStorageTexts, type StorageFault } from "../storage/storageFault";
import "../panels/panelPieces.css";
import "./MemoPanel.css";

export interface MemoPanelProps {
  notes: readonly Memo[];
  onChange(notes: Memo[]): void;
  /** Why the latest change did not reach the disk, while it did not: the pad says so. */
  saveFault?: StorageFault | null;
  /**
   * Set when storage held nothing at start and cannot be written: what is stored could not be
   * read, so the pad says so instead of showing an empty list, and takes no new memo.
   */
  /** False until the start's answer on storage is in: nothing is shown or taken before. */
  storageKnown?: boolean;
  unreadable?: StorageFault | null;
  onOpenSticky(memo: Memo): void;
  onClose(): void;
}

interface MemoEdit {
  id: string;
  text: string;
  color: MemoColor;
}

function ColorChoice(props: { value: MemoColor; onChange(color: MemoColor): void }) {
  return (
    <label>
      색상
      <select
        value={props.value}
        onChange={(event) => {
          const color = event.currentTarget.value;
          if (isMemoColor(color)) props.onChange(color);
        }}
      >
        {memoColorLabels.map(([color, label]) => (
          <option key={color} value={color}>
            {label}
          </option>
        ))}
      </select>
    </label>
  );
}

function MemoCard(props: {
  memo: Memo;
  expanded: boolean;
  edit: MemoEdit | null;
  onExpand(): void;
  onStartEdit(): void;
  onEdit(edit: MemoEdit | null): void;
  onSave(edit: MemoEdit): void;
  onOpenSticky(): void;
  onDelete(): void;
}) {
  const { memo, edit } = props;
  if (edit) {
    return (
      <article className="memo-card" data-color={edit.color}>
        <div className="memo-edit-form">
          <textarea
            aria-label="메모 내용 수정"
            autoFocus
            maxLength={1000}
            value={edit.text}
            onKeyDown={holdKeysWhileComposing}
            onChange={(event) => props.onEdit({ ...edit, text: event.currentTarget.value })}
          />
          <ColorChoice value={edit.color} onChange={(color) => props.onEdit({ ...edit, color })} />
          <div>
            <button
              type="button"
              disabled={edit.text.trim() === ""}
              onClick={() => props.onSave(edit)}
            >
              저장
            </button>
            <button type="button" onClick={() => props.onEdit(null)}>
              취소
            </button>
          </div>
        </div>
      </article>
    );
  }
  const { shown, long } = memoPreview(memo.text, props.expanded);
  return (
    <article className="memo-card" data-color={memo.color}>
      <div className="memo-copy">
        <p>{shown}</p>
        {long && (
          <button type="button" className="memo-more" onClick={props.onExpand}>
            {props.expanded ? "접기" : "더보기"}
          </button>
        )}
      </div>
      <div className="memo-card-actions">
        <button type="button" onClick={props.onStartEdit}>
          수정
        </button>
        <button type="button" onClick={props.onOpenSticky}>
          포스트잇
        </button>
        <button type="button" aria-label="메모 삭제" onClick={props.onDelete}>
          ×
        </button>
      </div>
    </article>
  );
}

/** The memo pad: write, search, edit and delete memos, and pull one out as a sticky note. */
export function MemoPanel({
  notes,
  onChange,
  saveFault = null,
  storageKnown = true,
  unreadable = null,
  onOpenSticky,
  onClose,
}: MemoPanelProps) {
  const [composeText, setComposeText] = useState("");
  const [composeColor, setComposeColor] = useState<MemoColor>("yellow");
  const [search, setSearch] = useState("");
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [edit, setEdit] = useState<MemoEdit | null>(null);
  const undo = usePendingUndo<RemovedEntry<Memo>>();

  // Lists not known yet, or not readable: no entry, and no empty list either.
  const unlisted = unreadable !== null || !storageKnown;
  const capacity = memoCapacity(notes.length);
  const shown = searchMemos(notes, search);
  const listed = unlisted ? [] : shown;
  const full = capacity.level === "full" || unlisted;

  const flipExpanded = (id: string, open?: boolean) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (open ?? !next.has(id)) next.add(id);
      else next.delete(id);
      return next;
    });

  const add = () => {
    if (composeText.trim() === "" || full) return;
    onChange([newMemo(composeText, composeColor, createId("memo"), Date.now()), ...notes]);
    setComposeText("");
  };

  const save = (saved: MemoEdit) => {
    if (saved.text.trim() === "") return;
    const now = Date.now();
    onChange(
      notes.map((memo) =>
        memo.id === saved.id ? editedMemo(memo, saved.text, saved.color, now) : memo,
      ),
    );
    setEdit(null);
  };

  const remove = (memo: Memo) => {
    const { list, removed } = removeEntries(notes, (entry) => entry.id === memo.id);
    const [entry] = removed;
    if (!entry) return;
    onChange(list);
    if (edit?.id === memo.id) setEdit(null);
    undo.offer(entry);
  };

  const restore = () => {
    const entry = undo.pending;
    if (!entry || notes.some((memo) => memo.id === entry.item.id)) return;
    onChange(restoreEntries(notes, [entry]));
    undo.drop();
  };

  return (
    <section className="pixel-panel memo-panel">
      <header>
        <span>▤ MEMO PAD</span>
        <div className="panel-header-actions">
          <span>{unlisted ? "--" : memoCountLabel(notes.length)}</span>
          <button type="button" aria-label="메모 닫기" onClick={onClose}>
            ×
          </button>
        </div>
      </header>

      <div className="memo-compose">
        <textarea
          maxLength={1000}
          placeholder="기억해 둘 내용을 적어 줘…"
          value={composeText}
          onKeyDown={holdKeysWhileComposing}
          onChange={(event) => setComposeText(event.currentTarget.value)}
        />
        <div className="memo-compose-actions">
          <ColorChoice value={composeColor} onChange={setComposeColor} />
          <button
            type="button"
            className="memo-save"
            disabled={composeText.trim() === "" || full}
            onClick={add}
          >
            메모 저장
          </button>
        </div>
      </div>

      <SaveFailure fault={unreadable ? null : saveFault} />
      {unreadable && <UnreadableStorage text={unreadableStorageTexts[unreadable]} />}
      <CapacityWarning
        capacity={capacity}
        full={`메모 권장 한도 ${memoLimit}개에 도달했어요. 기존 메모를 백업하거나 정리해 주세요.`}
        near={(remaining) => `메모를 ${remaining}개 더 저장하면 권장 한도에 도달해요.`}
      />

      {!unlisted && (
        <div className="memo-search">
          <span aria-hidden="true">⌕</span>
          <input
            type="search"
            placeholder="메모 검색"
            value={search}
            onKeyDown={holdKeysWhileComposing}
            onChange={(event) => setSearch(event.currentTarget.value)}
          />
          <b>{shown.length}</b>
        </div>
      )}

      <div className="memo-list">
        {listed.map((memo) => (
          <MemoCard
            key={memo.id}
            memo={memo}
            expanded={expanded.has(memo.id)}
            edit={edit?.id === memo.id ? edit : null}
            onExpand={() => flipExpanded(memo.id)}
            onStartEdit={() => {
              setEdit({ id: memo.id, text: memo.text, color: memo.color });
              flipExpanded(memo.id, true);
            }}
            onEdit={setEdit}
            onSave={save}
            onOpenSticky={() => onOpenSticky(memo)}
            onDelete={() => remove(memo)}
          />
        ))}
      </div>
      {shown.length === 0 && !unlisted && (
        <p className="panel-empty">
          {notes.length > 0 ? "검색된 메모가 없어요." : "저장한 메모가 아직 없어요."}
        </p>
      )}

      {undo.pending && <UndoToast message="메모를 삭제했어요." onUndo={restore} />}
    </section>
  );
}
