/** The page's version, the same as the host's. */
export const appVersion = "0.7.31";
