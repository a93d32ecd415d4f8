// One lint configuration for the page: TypeScript and React-hooks rules, and the
// page's layers.
import { readdirSync } from "node:fs";
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

// The layers of src/, lowest first. A folder imports from every folder of a lower
// layer, from a folder of its own layer only where it names it, and never from a
// higher layer: a lower part takes what it needs from a higher one by registration
// (command actions, frame slots, start-up and test hooks, the sketch's selection)
// or by argument. Every folder of src/ stands in exactly one layer. A part whose
// tools stand on a workspace's ribbon registers their records there (ribbon).
export const LAYERS = [
  // Helpers every layer uses: reading loose JSON, the text of a thrown value.
  ["base", { base: [] }],
  // Pure modules and the two bridges, to the backend and to the desktop shell.
  [
    "foundations",
    {
      expr: [],
      schema: ["expr"],
      backend: ["schema"],
      mesh: ["schema"],
      // The document report frames are built from; the self-test builds its probe frames with it.
      reportFrame: [],
      desktop: ["backend", "reportFrame"],
      icons: [],
      styles: [],
    },
  ],
  // The stores, the registries the higher layers fill, and the backend session.
  ["state", { store: [], registry: ["store"], session: ["store", "registry"] }],
  ["widget kit", { ui: [] }],
  ["selection, forms and viewport", { selection: [], forms: ["selection"], viewport: ["selection"] }],
  [
    "features",
    {
      ribbon: [],
      settings: [],
      tabs: [],
      markdown: [],
      notes: ["markdown", "files"],
      // The browser tree's "Reports" section is a folder of the tree's own kind.
      reports: ["tabs", "fea", "files", "browser"],
      browser: ["ribbon"],
      timeline: ["browser"],
      files: ["settings"],
      materials: ["browser", "files", "ribbon"],
      // Parameters, configurations and occurrence overrides: material cells open the material browser.
      params: ["browser", "materials", "assistant", "ribbon"],
      // Components, joints and dragging; component files come through the file chooser.
      assembly: ["browser", "ribbon", "files", "assistant"],
      // A print part's build direction gives material axes.
      fea: ["materials", "ribbon", "browser", "print"],
      sketch: ["ribbon", "files"],
      dialog: ["sketch"],
      mock: ["sketch"],
      // Sheet-metal flat patterns; the drawing workspace's flat views read the same bodies.
      sheetmetal: ["files", "dialog", "browser", "ribbon"],
      // Standard parts, fasteners and library families.
      library: ["dialog", "browser", "files", "ribbon"],
      plugins: ["ribbon"],
      // Reference images on a plane and their dialog.
      canvas: ["dialog", "sketch", "files"],
      // Assistant sessions, their transcripts, the branch view and follow mode; the feature menu's
      // comment on the feature it was opened on.
      assistant: ["sketch", "ribbon", "files", "form", "markdown", "notes", "browser"],
      versions: ["assistant", "params"],
      // The Inspect workspace's tools and the mesh tools.
      inspect: ["materials", "browser", "ribbon"],
      // Build jobs, plates and parts, print profiles and settings.
      print: ["ribbon"],
      // The Drawing workspace: sheets, views and annotations; flat views read the sheet-metal bodies.
      drawing: ["files", "ribbon", "sheetmetal", "assistant"],
      // 3D annotations over the viewport; their symbols are the drawings' own.
      pmi: ["drawing", "ribbon"],
      // Form and freeform editing, and converting meshes to smooth bodies.
      form: ["browser", "ribbon"],
      // Routes: the Routing workspace, its dialogs and the panels of what the backend reports.
      routing: ["browser", "ribbon", "files"],
      // The optimisation panel; the sketcher hands it promoted dimensions as new variables, the form cage its free-shape region;
      // a reviewed free-shape row shows in the branch view; a row's FEA results open in the results view.
      optimise: ["sketch", "form", "assistant", "fea", "ribbon"],
      // The command families that belong to no one feature, and the one list of all families.
      commands: [
        "ribbon",
        "settings",
        "tabs",
        "browser",
        "timeline",
        "files",
        "sketch",
        "dialog",
        "fea",
        "reports",
        "inspect",
        "form",
      ],
    },
  ],
  ["frame", { frame: [] }],
  ["app", { app: [] }],
];

const folders = new Map(
  LAYERS.flatMap(([layer, members], rank) =>
    Object.entries(members).map(([folder, uses]) => [folder, { layer, rank, uses }]),
  ),
);

for (const entry of readdirSync(new URL("./src", import.meta.url), { withFileTypes: true })) {
  if (entry.isDirectory() && !folders.has(entry.name))
    throw new Error(`src/${entry.name} stands in no layer: add it to LAYERS in eslint.config.js`);
}

// The folders the rest of the page reaches through their index.ts only, so that what a folder
// lends is written in one place and its other modules can change without touching their users.
const FACES = ["store", "session", "selection", "schema", "backend", "viewport"];
const FACE_MESSAGE = `import ${FACES.join(", ")} through the folder's index.ts, adding to it what it lacks.`;
// Modules of those folders that load on first use (a chunk of their own, or the viewport's) and
// test helpers: the values they lend are imported by path, so that no face pulls them into the
// page's first chunk.
const BY_PATH = [
  "schema/defs/document",
  "schema/opsSchema",
  "selection/testing",
  "selection/useSelectionInput",
  "session/latestRequest",
  "session/scriptedBackend",
  "viewport/SectionBar",
  "viewport/entityGeometry",
  "viewport/input",
  "viewport/layers/colorMap",
  "viewport/layers/feaSurfacePick",
];
/** A path into one of these folders past its index.ts, but for the modules imported by path. */
const pastFace = (faces) => `(?!(${BY_PATH.join("|")})(\\.tsx?)?$)(${faces.join("|")})/`;
const PAST_FACE = pastFace(FACES);

/**
 * For each depth below the folder, forbids relative imports that climb to src/ and enter a folder
 * not allowed, or reach past another folder's face.
 */
function layerRules(folder, { layer, rank, uses }) {
  const forbidden = [...folders]
    .filter(
      ([other, place]) =>
        other !== folder && (place.rank > rank || (place.rank === rank && !uses.includes(other))),
    )
    .map(([other]) => other);
  const faces = FACES.filter((face) => face !== folder);
  const allowed = [...folders]
    .filter(([other, place]) => place.rank < rank || uses.includes(other))
    .map(([other]) => other);
  const message =
    `${folder} (${layer}) imports only from ${allowed.join(", ") || "no other folder"}; ` +
    "a lower layer takes from a higher one by registration or argument.";
  return [1, 2, 3, 4].map((depth) => {
    const up = `^(\\./)?(\\.\\./){${depth}}`;
    const patterns = [{ regex: up + pastFace(faces), message: FACE_MESSAGE }];
    if (forbidden.length) patterns.push({ regex: `${up}(${forbidden.join("|")})(/|$)`, message });
    return {
      files: [`src/${folder}/${"*/".repeat(depth - 1)}*.{ts,tsx}`],
      rules: { "no-restricted-imports": ["error", { patterns }] },
    };
  });
}

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "public/", "e2e/.dist/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  ...[...folders].flatMap(([folder, place]) => layerRules(folder, place)),
  {
    files: ["src/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ regex: `^\\./${PAST_FACE}`, message: FACE_MESSAGE }] },
      ],
    },
  },
  {
    // The page writes the main store through its named actions, so every kind of write has a name a
    // reader can find; tests and benchmarks lay out states with the raw merge.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/store/**", "src/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector: "CallExpression[callee.property.name='set'][callee.object.callee.name='mainState']",
          message: "Write the main store through a named action in src/store/mainStore.ts.",
        },
        {
          selector:
            "CallExpression[callee.property.name='set'][callee.object.callee.object.name='useMainStore']",
          message: "Write the main store through a named action in src/store/mainStore.ts.",
        },
        {
          selector: "CallExpression[callee.object.name='useMainStore'][callee.property.name='setState']",
          message: "Write the main store through a named action in src/store/mainStore.ts.",
        },
      ],
    },
  },
);
