import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

// The layering rule of eslint.config.js, shown on a one-line file placed in each layer in turn.

const layerRule = "import-x/no-restricted-paths";

const eslint = new ESLint({
  cwd: fileURLToPath(new URL("../..", import.meta.url)),
  // Only the layering rule runs, so the probe needs no place in the TypeScript project.
  overrideConfig: { languageOptions: { parserOptions: { projectService: false } } },
  ruleFilter: ({ ruleId }) => ruleId === layerRule,
});

async function layerReports(place: string, imported: string): Promise<string[]> {
  const probe = `import * as probed from "${imported}";\nexport const probe = probed;\n`;
  const [result] = await eslint.lintText(probe, { filePath: `src/${place}/layerProbe.ts` });
  return (result?.messages ?? []).map((message) => `${message.ruleId}: ${message.message}`);
}

describe("the page's layers", () => {
  // Loading the configuration with its plugins and parser takes seconds on a busy machine.
  beforeAll(() => layerReports("storage", "./storedJson"), 60_000);

  it.each([
    ["storage", "../widget/panels", "storage"],
    ["storage", "../server/endpoints", "storage"],
    ["config", "../host/bridge", "ground"],
    ["host", "../server/endpoints", "host door"],
    ["panels", "../memos/memoStore", "panel pieces"],
    ["alerts", "../widget/alertOperations", "features"],
    ["bubble", "../sync/syncEngine", "features"],
    ["sync", "../widget/panels", "joining features"],
    ["widget", "../app/viewChoice", "widget"],
  ])(
    "src/%s importing %s is reported as an upward import of the %s layer",
    async (place, imported, layer) => {
      const reports = await layerReports(place, imported);
      expect(reports).toHaveLength(1);
      expect(reports[0]).toContain(`${layerRule}: `);
      expect(reports[0]).toContain(
        `The ${layer} layer imports only from itself and the layers below`,
      );
    },
  );

  it.each([
    ["server", "../host/bridge"],
    ["memos", "../panels/listUndo"],
    ["todos", "../memos/memoStore"],
    ["sync", "../alerts/alert"],
    ["widget", "../sync/useSyncEngine"],
    ["app", "../widget/panels"],
    ["alerts", "../storage/storedJson"],
    ["storage", "../host/bridge"],
  ])("src/%s may import %s", async (place, imported) => {
    expect(await layerReports(place, imported)).toEqual([]);
  });
});
