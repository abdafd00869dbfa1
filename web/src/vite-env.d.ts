/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Replaces the built-in server origin of the build settings when given at build time. */
  readonly VITE_POMIZELL_SERVER_ORIGIN?: string;
}
