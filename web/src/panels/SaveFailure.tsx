/** What a panel or a sticky note says while web storage refuses its writes. */
export const storageFullText = "저장 공간이 가득 차서 저장하지 못했어요.";

/** The failure line of a panel whose latest write did not land; nothing otherwise. */
export function SaveFailure({ failed }: { failed: boolean }) {
  if (!failed) return null;
  return (
    <p className="save-failure" role="alert">
      {storageFullText}
    </p>
  );
}
