// Why a write to web storage did not reach the disk, and what the page says about it. Web storage
// takes a write in memory and its engine writes the disk later, so only the host can tell that
// the disk refused it (a full or read-only disk); a write the storage itself refuses counts as
// full.

export type StorageFault = "full" | "read-only" | "unwritable";

export const storageFaults: readonly StorageFault[] = ["full", "read-only", "unwritable"];

/** What a panel or a sticky note says while its latest change did not reach the disk. */
export const saveFailureTexts: Record<StorageFault, string> = {
  full: "저장 공간이 가득 차서 저장하지 못했어요.",
  "read-only": "저장 폴더가 읽기 전용이라 저장하지 못했어. 쓰기가 되면 내가 다시 저장할게!",
  unwritable: "저장 폴더에 쓸 수가 없어서 저장하지 못했어. 디스크를 한번 살펴봐 줘!",
};

/** What the widget says at start when storage held nothing and cannot be written either. */
export const unreadableStorageTexts: Record<StorageFault, string> = {
  full: "저장 공간이 가득 차서 저장해 둔 걸 불러오지 못했어. 공간을 비운 다음 나를 다시 켜 줘!",
  "read-only":
    "저장 폴더가 읽기 전용이라 저장해 둔 걸 불러오지 못했어. 쓸 수 있게 고친 다음 나를 다시 켜 줘!",
  unwritable:
    "저장 폴더를 읽지 못해서 저장해 둔 걸 불러오지 못했어. 디스크를 살펴본 다음 나를 다시 켜 줘!",
};

/** How often a change that is not stored is tried again. */
export const faultRecheckMs = 60_000;
