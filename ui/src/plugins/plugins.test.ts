import { describe, expect, it } from "vitest";
import { mayInstall, pluginInsertOp, PLUGIN_TEXTS, readPlugins } from "./pluginRules";

const [gear] = readPlugins({
  plugins: [
    {
      name: "gear",
      version: "1.2",
      filename: "gear.py",
      sha256: "0123456789abcdef0123",
      installed_by: "user:ana",
      description: "Spur gear",
      params: [
        { name: "teeth", kind: "int", default: 12, description: "tooth count" },
        { name: "label", kind: "str", default: "G", description: "" },
      ],
      inputs: { type: "plugin", plugin: "gear" },
    },
  ],
});

describe("plug-ins", () => {
  it("inserts a feature with typed or default parameters under their kind, on a standard plane", () => {
    expect(pluginInsertOp(gear, { teeth: "24" }, "XY", "new")).toEqual({
      op: "feature.create",
      inputs: {
        type: "plugin",
        plugin: "gear",
        params: [
          { name: "teeth", int: 24 },
          { name: "label", str: "G" },
        ],
        placement: { kind: "standard", plane: "XY" },
        operation: "new",
      },
    });
  });

  it("shows the file, the digest's first 12 characters and the installer", () => {
    expect(PLUGIN_TEXTS.fileLine(gear.filename, gear.sha256, gear.installed_by)).toBe(
      "gear.py · 0123456789ab · installed by user:ana",
    );
  });

  it.each([
    [{ kind: "user" }, "write", true],
    [{ kind: "user" }, "read", false],
    [{ kind: "agent" }, "write", false],
    [null, null, false],
  ])("actor %j with permission %s may install: %s", (actor, permission, may) => {
    expect(mayInstall(actor, permission)).toBe(may);
  });
});
