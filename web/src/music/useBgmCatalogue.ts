import { useEffect, useState } from "react";
import { fetchBgmCatalogue } from "../server/endpoints";
import { fallbackBgmCatalogue, readBgmCatalogue, type BgmCatalogue } from "./bgmCatalogue";

export interface BgmCatalogueState {
  catalogue: BgmCatalogue;
  /** True once the server's playlist has answered (or failed): the catalogue stays as it is. */
  ready: boolean;
}

/** The built-in playlist until the server's arrives; one request per mount. */
export function useBgmCatalogue(): BgmCatalogueState {
  const [state, setState] = useState<BgmCatalogueState>({
    catalogue: fallbackBgmCatalogue,
    ready: false,
  });
  useEffect(() => {
    let mounted = true;
    fetchBgmCatalogue().then(
      (answer) => {
        if (!mounted) return;
        const read = readBgmCatalogue(answer);
        setState((current) => ({ catalogue: read ?? current.catalogue, ready: true }));
      },
      () => {
        if (mounted) setState((current) => ({ ...current, ready: true }));
      },
    );
    return () => {
      mounted = false;
    };
  }, []);
  return state;
}
