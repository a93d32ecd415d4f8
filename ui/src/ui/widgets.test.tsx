import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { Icon } from "../icons/Icon";
import { Cell, Column, NO_RECORDS, Row, Table, TableBody, TableHeader } from "./Display";
import { StatusDot } from "./Feedback";

const text = (html: string) => html.replace(/<[^>]+>/g, "").replace(/&nbsp;/g, " ");

describe("widgets as rendered", () => {
  it('a table without rows shows "No records found." unless the caller gives its own view', () => {
    const empty = (renderEmptyState?: () => string) =>
      renderToString(
        <Table aria-label="Parts">
          <TableHeader>
            <Column isRowHeader>Name</Column>
          </TableHeader>
          <TableBody renderEmptyState={renderEmptyState}>{[]}</TableBody>
        </Table>,
      );
    expect(text(empty())).toContain(NO_RECORDS);
    expect(text(empty(() => "Nothing yet"))).toContain("Nothing yet");
    const full = renderToString(
      <Table aria-label="Parts">
        <TableHeader>
          <Column isRowHeader>Name</Column>
        </TableHeader>
        <TableBody>
          <Row>
            <Cell>Bracket</Cell>
          </Row>
        </TableBody>
      </Table>,
    );
    expect(text(full)).not.toContain(NO_RECORDS);
  });

  it.each([
    ["online", "Online"],
    ["idle", "Idle"],
    ["busy", "Busy"],
    ["offline", "Offline"],
    ["unknown", "Unknown"],
  ] as const)("a %s dot without a label says %s to assistive technology only", (tone, word) => {
    const html = renderToString(<StatusDot tone={tone} />);
    expect(html).toMatch(new RegExp(`<span class="sr-only">${word}</span>`));
    expect(renderToString(<StatusDot tone={tone} label="Connected" />)).not.toContain(word);
  });

  it("an icon without a glyph shows its first two letters; only a titled icon is an image", () => {
    const letters = renderToString(<Icon name="gusset_plate" />);
    expect(text(letters)).toBe("GU");
    expect(letters).toContain('aria-hidden="true"');
    const titled = renderToString(<Icon name="extrude" title="Extrude" />);
    expect(titled).toContain('role="img"');
    expect(titled).toContain('aria-label="Extrude"');
    expect(titled).toContain('stroke-width="1.4"');
    expect(renderToString(<Icon name="undo" />)).toContain('stroke-width="1.75"');
  });
});
