import { useEffect, useState, useSyncExternalStore, type PointerEvent } from "react";
import {
  closeCurrentWindow,
  setCurrentWindowAlwaysOnTop,
  showCurrentWindowWhenReady,
  startResizeFromSouthEast,
  startWindowDrag,
} from "../host/bridge";
import { holdKeysWhileComposing } from "../panels/keyboard";
import { askDiskFault } from "../storage/diskCheck";
import { useStorageAtStart } from "../storage/storageAtStart";
import { createStoredCell } from "../storage/storedCell";
import {
  saveFailureTexts,
  unreadableStorageTexts,
  type StorageFault,
} from "../storage/storageFault";
import {
  loadMemos,
  memoColors,
  newerMemo,
  patchMemo,
  storeMemo,
  subscribeStoredMemos,
  type Memo,
} from "../memos/memoStore";
import "./StickyNoteView.css";

const ignore = (): void => undefined;
const savedStatusDelayMs = 450;

function findMemo(list: readonly Memo[], noteId: string): Memo | null {
  return list.find((memo) => memo.id === noteId) ?? null;
}

/** Moves the window when the header itself (not one of its buttons) is pressed. */
function dragFromHeader(event: PointerEvent<HTMLElement>): void {
  if (event.button !== 0 || (event.target as Element).closest("button")) return;
  startWindowDrag().catch(ignore);
}

/** The note's memo, kept in storage by the same cell as the memo pad's list. */
function createMemoCell(noteId: string) {
  return createStoredCell<Memo | null>(
    findMemo(loadMemos(), noteId),
    (memo, again) => memo === null || storeMemo(memo, undefined, again),
    {
      keepUnsaved: (_stored, shown, incoming) => newerMemo(shown, incoming),
      reachesDisk: askDiskFault,
      askAfterMs: savedStatusDelayMs,
    },
  );
}

/**
 * One memo in its own window: edits its text, colour and pin in storage at every change. "저장됨"
 * shows only once the host says the disk took the latest change; while it does not, the note
 * says why and the cell tries again every minute.
 */
export function StickyNoteView({ noteId }: { noteId: string }) {
  const [cell] = useState(() => createMemoCell(noteId));
  const { value: memo, fault, saving } = useSyncExternalStore(cell.subscribe, cell.get);
  const start = useStorageAtStart();
  // A memo missing from the first look, while the disk takes no writes, may be one that storage
  // could not read: the note says that rather than that the memo is gone.
  const [missingAtStart] = useState(() => memo === null);
  const [diskAtOpen, setDiskAtOpen] = useState<StorageFault | null>(null);
  const unreadable = start.unreadable ?? diskAtOpen;

  useEffect(() => {
    showCurrentWindowWhenReady().catch(ignore);
  }, []);

  useEffect(() => {
    if (!missingAtStart) return;
    let live = true;
    void askDiskFault().then((answer) => {
      if (live) setDiskAtOpen(answer);
    });
    return () => {
      live = false;
    };
  }, [missingAtStart]);

  useEffect(
    () => subscribeStoredMemos((list) => cell.take(findMemo(list, noteId))),
    [cell, noteId],
  );
  useEffect(() => () => cell.stop(), [cell]);

  const edit = (patch: Partial<Memo>) => {
    const shown = cell.get().value;
    if (shown) cell.set(patchMemo(shown, patch));
  };

  // A window that could not be pinned (or unpinned) keeps the memo's flag as it was.
  const flipPin = async () => {
    if (!memo) return;
    const pinned = !memo.pinned;
    edit({ pinned });
    try {
      await setCurrentWindowAlwaysOnTop(pinned);
    } catch {
      edit({ pinned: !pinned });
    }
  };

  const close = () => void closeCurrentWindow().catch(ignore);

  const status = fault ? saveFailureTexts[fault] : saving ? "저장 중…" : "저장됨";
  // No entry until the start's answer is in: nothing may be written before it.
  const locked = !start.known || start.unreadable !== null;

  if (!memo) {
    return (
      <main className="sticky-note missing" data-note-id={noteId}>
        <p>{unreadable ? unreadableStorageTexts[unreadable] : "메모를 찾지 못했어요."}</p>
        <button type="button" onClick={close}>
          닫기
        </button>
      </main>
    );
  }

  return (
    <main className="sticky-note" data-note-id={noteId} data-color={memo.color}>
      <header className="sticky-header" data-drag-region onPointerDown={dragFromHeader}>
        <span data-drag-region>MEMO</span>
        <div>
          <button
            type="button"
            data-active={memo.pinned}
            aria-pressed={memo.pinned}
            title={memo.pinned ? "항상 위 끄기" : "항상 위 켜기"}
            aria-label={memo.pinned ? "항상 위 끄기" : "항상 위 켜기"}
            disabled={locked}
            onClick={() => void flipPin()}
          >
            ◆
          </button>
          <button type="button" aria-label="포스트잇 닫기" onClick={close}>
            ×
          </button>
        </div>
      </header>
      <div className="sticky-color-picker" role="group" aria-label="포스트잇 색상">
        {memoColors.map((color) => (
          <button
            key={color}
            type="button"
            data-color={color}
            data-active={memo.color === color}
            aria-pressed={memo.color === color}
            aria-label={`${color} 색상`}
            disabled={locked}
            onClick={() => edit({ color })}
          />
        ))}
      </div>
      <textarea
        aria-label="MEMO"
        maxLength={1000}
        value={memo.text}
        onKeyDown={holdKeysWhileComposing}
        readOnly={locked}
        onChange={(event) => edit({ text: event.currentTarget.value })}
      />
      <footer>
        <span className="sticky-save-status" role="status">
          {status}
        </span>
        <button
          type="button"
          className="sticky-resize"
          aria-label="포스트잇 크기 조절"
          title="크기 조절"
          onPointerDown={() => void startResizeFromSouthEast().catch(ignore)}
        >
          ◢
        </button>
      </footer>
    </main>
  );
}
