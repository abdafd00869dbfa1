// Lint rules of the page. Besides the usual TypeScript and React hooks rules, these keep the
// page's layers apart: a folder imports only from its own layer and the layers below it (the table
// in README.md), web/src/host/ is the only door to the host (the bridge module is its public face
// and window.__POMIZELL_IPC__ is touched nowhere else), the server rules import no React, no
// component renders a <form>, and src/storage/pageStorage.ts is the one writer of web storage.
import { readdirSync } from "node:fs";
import js from "@eslint/js";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const hostDoorMessage =
  "The host is reached through src/host/bridge.ts only; add what you need there.";

const noFormMessage =
  "No <form> in the page: WebKitGTK keeps every form and its controls until the page is unloaded. " +
  "Use FieldGroup (src/panels/FieldGroup.tsx).";

const oneWriterMessage =
  "Web storage is written through src/storage/pageStorage.ts only (writeStorageText, " +
  "removeStorageKey): it holds writes until the start's answer is in and after an unreadable start.";

// A call of setItem, removeItem or clear on a web storage (by its type, so a Map's clear passes).
const oneStorageWriter = {
  meta: { type: "problem", schema: [], messages: { write: oneWriterMessage } },
  create(context) {
    const services = context.sourceCode.parserServices;
    if (!services?.program) return {};
    const checker = services.program.getTypeChecker();
    const storageMembers = ["getItem", "setItem", "removeItem", "key"];
    const isStorage = (type) =>
      type.isUnion()
        ? type.types.some(isStorage)
        : storageMembers.every((name) => type.getProperty(name) !== undefined);
    return {
      "CallExpression > MemberExpression.callee"(node) {
        if (node.property.type !== "Identifier") return;
        if (!["setItem", "removeItem", "clear"].includes(node.property.name)) return;
        const type = checker.getTypeAtLocation(services.esTreeNodeToTSNodeMap.get(node.object));
        if (isStorage(type)) context.report({ node, messageId: "write" });
      },
    };
  },
};

// The page's layers, from the ground up: the folders of src/ (and its entry files) in each.
const pageLayers = [
  { layer: "ground", places: ["config", "motion"] },
  { layer: "host door", places: ["host"] },
  { layer: "storage", places: ["storage"] },
  { layer: "server door", places: ["server"] },
  { layer: "panel pieces", places: ["panels"] },
  {
    layer: "features",
    places: [
      "alerts",
      "avatar",
      "bubble",
      "memos",
      "music",
      "notifications",
      "scene",
      "settings",
      "todos",
      "update",
    ],
  },
  { layer: "joining features", places: ["backup", "community", "sync"] },
  { layer: "widget", places: ["widget"] },
  { layer: "entry", places: ["app", "main.tsx"] },
];
// Test helpers stand beside the layers: any test may use them.
const besideTheLayers = ["testing"];

const sourceFolder = `${import.meta.dirname}/src`;
const placed = new Set([...pageLayers.flatMap(({ places }) => places), ...besideTheLayers]);
const unplaced = readdirSync(sourceFolder, { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && !placed.has(entry.name))
  .map((entry) => entry.name);
if (unplaced.length > 0) {
  throw new Error(
    `Place src/${unplaced.join(", src/")} in a layer of eslint.config.js and README.md`,
  );
}

// Each layer may not import from any layer above it.
const layerZones = pageLayers.slice(0, -1).map(({ layer, places }, index) => {
  const above = pageLayers.slice(index + 1);
  return {
    target: places.map((place) => `./src/${place}`),
    from: above.flatMap((higher) => higher.places.map((place) => `./src/${place}`)),
    message: `The ${layer} layer imports only from itself and the layers below it (${above
      .map((higher) => higher.layer)
      .join(", ")} stand above it); see the table of layers in README.md.`,
  };
});

export default tseslint.config(
  { ignores: ["node_modules/", "../dist/", "dist/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  importX.flatConfigs.recommended,
  importX.flatConfigs.typescript,
  {
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: "module",
      globals: { ...globals.browser, ...globals.node },
      parserOptions: {
        projectService: { allowDefaultProject: ["eslint.config.js"] },
        tsconfigRootDir: import.meta.dirname,
      },
    },
    settings: {
      "import-x/resolver-next": [
        createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".mjs", ".json", ".d.ts"] }),
      ],
    },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": ["error", { checksVoidReturn: false }],
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" },
      ],
      "@typescript-eslint/consistent-type-imports": ["error", { fixStyle: "inline-type-imports" }],
      "import-x/no-duplicates": "error",
      "import-x/first": "error",
      "import-x/no-self-import": "error",
      "import-x/no-useless-path-segments": "error",
      "import-x/no-restricted-paths": [
        "error",
        {
          basePath: import.meta.dirname,
          zones: [
            {
              target: ["./src/!(host|testing)/**/*", "./src/*"],
              from: "./src/host",
              except: ["./bridge.ts"],
              message: hostDoorMessage,
            },
            ...layerZones,
          ],
        },
      ],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/host/**", "src/testing/**"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: "Identifier[name='__POMIZELL_IPC__']", message: hostDoorMessage },
        { selector: "JSXOpeningElement[name.name='form']", message: noFormMessage },
      ],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ...reactHooks.configs.flat.recommended,
  },
  {
    // Tests seed and inspect storage directly; the fake storage is itself a Storage.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/storage/pageStorage.ts", "src/testing/**", "**/*.test.{ts,tsx}"],
    plugins: { pomizell: { rules: { "one-storage-writer": oneStorageWriter } } },
    rules: { "pomizell/one-storage-writer": "error" },
  },
  {
    files: ["src/server/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["react", "react/*", "react-dom", "react-dom/*"],
              message: "Server rules stay free of React; keep components in their feature folder.",
            },
          ],
        },
      ],
    },
  },
  {
    // A test's probe component hands the hook's value out to the test through a module variable.
    files: ["tests/**", "**/*.test.{ts,tsx}"],
    rules: {
      "react-hooks/globals": "off",
    },
  },
);
