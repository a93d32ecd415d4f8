/**
 * Search and filters of the material browser over 5,000 rows, per keystroke, in headless
 * Chromium (mock mode; the rows are put into the material store as `materials.list` would).
 * Each keystroke is timed from its keydown to the end of its work: the input handler, the
 * filtering, React's commit of the list and the count, and the style and layout that the
 * change forces (read back at once, right after React's commit). Paint is left out: it follows in the next frame whatever
 * the page does. Three runs: typing a search, deleting it, and typing a bound into a property
 * filter while a search word holds. Aim: p95 under 16 ms.
 * Run after a build: npm run build:page && node bench/materialSearch.browser.mjs
 * (PAGE_DIST measures another build; ROWS sets the number of rows).
 */
import { loadavg } from "node:os";
import { documentReady, percentile, press, timeKeystrokes, withMockPage } from "./harness.mjs";

const ROWS = Number(process.env.ROWS ?? 5000);

await withMockPage({ viewport: { width: 1600, height: 900 }, ready: documentReady }, async (page) => {
  await page.evaluate(() => window.__kelda.runCommand("tool.material_browser"));
  await page.waitForFunction(
    () => document.querySelector('[data-testid="material-count"]')?.textContent === "0 material(s)",
  );

  // Rows like a large library's: families, grades, designations, aliases, categories and values.
  await page.evaluate((count) => {
    const families = [
      ["Steel", ["metal", "steel", "structural"], "S", 7.85, 210000],
      ["Stainless", ["metal", "steel", "stainless"], "X", 7.9, 200000],
      ["Aluminium", ["metal", "aluminium"], "AW-", 2.7, 70000],
      ["Cast iron", ["metal", "cast_iron"], "EN-GJL-", 7.2, 110000],
      ["Nylon", ["polymer", "polyamide"], "PA", 1.14, 3000],
      ["Polycarbonate", ["polymer", "pc"], "PC", 1.2, 2400],
      ["Oak", ["wood", "hardwood"], "D", 0.7, 12000],
      ["Alumina", ["ceramic", "oxide"], "Al2O3-", 3.9, 370000],
    ];
    const rows = [];
    for (let i = 0; i < count; i++) {
      const [family, category, prefix, density, e] = families[i % families.length];
      const grade = 100 + ((i * 37) % 900);
      const yieldStrength = 20 + ((i * 53) % 700);
      rows.push({
        id:
          (i % 3 === 0 ? "builtin:" : i % 3 === 1 ? "user:" : "doc:") +
          family.toLowerCase().replace(/ /g, "-") +
          "-" +
          i,
        name: family + " " + prefix + grade,
        full_designation: prefix + grade + (i % 5 === 0 ? "JR" : "") + " (" + family + ")",
        scope: i % 3 === 0 ? "builtin" : i % 3 === 1 ? "user" : "doc",
        category,
        color: "#" + ((i * 2654435761) >>> 8).toString(16).padStart(6, "0").slice(0, 6),
        density: density * (0.95 + (i % 10) / 100),
        values: {
          "physical.density": density,
          "mechanical.youngs_modulus": e,
          "mechanical.yield_strength": yieldStrength,
          "mechanical.tensile_strength": yieldStrength * 1.4,
        },
        fea: true,
        in_document: i % 7 === 0,
        drift: i % 11 === 0 ? "changed" : "same",
        aliases: [family.toLowerCase() + " grade " + grade],
        designations: [{ system: "EN_number", value: "1." + String(4000 + (i % 999)) }],
        condition: i % 4 === 0 ? "annealed" : "",
      });
    }
    window.__kelda.materialStore.setState({ rows, loading: false });
  }, ROWS);
  await page.waitForFunction(
    (n) => document.querySelector('[data-testid="material-count"]')?.textContent === n + " material(s)",
    ROWS,
  );

  // In the page: keydown to the end of the keystroke's task, with layout forced at its end.
  await timeKeystrokes(page, '[aria-label="Materials found"]');

  const run = async (name, keys) => {
    await page.evaluate(() => (window.__keys.samples = []));
    for (const key of keys) await press(page, key);
    const samples = await page.evaluate(() => window.__keys.samples);
    const count = await page.evaluate(
      () => document.querySelector('[data-testid="material-count"]')?.textContent,
    );
    console.log(
      `${name.padEnd(34)} keystrokes ${String(samples.length).padStart(3)}  median ${percentile(samples, 0.5).toFixed(2)} ms` +
        `  p95 ${percentile(samples, 0.95).toFixed(2)} ms  max ${Math.max(...samples).toFixed(2)} ms  (${count})`,
    );
    return samples;
  };

  const search = page.getByRole("searchbox", { name: "Search materials" });
  await search.click();
  const typed = [
    ...(await run(
      'type "steel s3 1.40 annealed"',
      [..."steel s3 1.40 annealed"].map((c) => (c === " " ? "Space" : c)),
    )),
  ];
  const deleted = await run("delete it again", Array(22).fill("Backspace"));
  await search.fill("alu");
  await page.getByRole("combobox", { name: "Add property filter" }).selectOption("mechanical.yield_strength");
  await page.getByRole("textbox", { name: "min Yield strength Rₑ / R_p0.2" }).click();
  const filtered = await run('yield min 250 + search "alu"', [
    "2",
    "5",
    "0",
    "Backspace",
    "Backspace",
    "Backspace",
  ]);
  const all = [...typed, ...deleted, ...filtered];
  console.log(
    `all ${all.length} keystrokes over ${ROWS} rows: median ${percentile(all, 0.5).toFixed(2)} ms, p95 ${percentile(all, 0.95).toFixed(2)} ms (aim < 16 ms); load average ${loadavg()[0].toFixed(1)}`,
  );
});
