// Builds the page for talvo's end-to-end run: the real page, built with its test
// hook, and the driver script that runs the harness's commands in it.
//   node page_e2e_build.mjs <ui folder> <output folder> <driver script>
import { execFileSync } from "node:child_process";
import { copyFileSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [ui, out, driver] = process.argv.slice(2);
// The test script's page lane builds the page for its browser tests at the same
// time; each build writes a folder of its own, so Vite's one-build lock is passed.
execFileSync("npx", ["vite", "build", "--outDir", out, "--emptyOutDir", "--bypass-lock", "--logLevel", "warn"], {
  cwd: ui,
  stdio: "inherit",
  // A test environment would bundle React's development build.
  env: { ...process.env, NODE_ENV: "production", VITE_TEST_HOOK: "1" },
});
copyFileSync(driver, join(out, "e2e-driver.js"));
const index = join(out, "index.html");
const html = readFileSync(index, "utf8");
if (!html.includes("</head>")) throw new Error("index.html has no </head>");
writeFileSync(
  index,
  html.replace("</head>", '  <script type="module" src="/e2e-driver.js"></script>\n  </head>'),
);
