/** The Physical, Mechanical, Strength and Strength (axes) tabs: the section's property rows. */
import { EDITOR_TEXTS } from "./editorTexts";
import { type TabProps } from "./editorParts";
import { PropertyRows } from "./PropertyRows";
import { propertiesOf } from "./catalogue";

export function PropertyTab({
  tab,
  ...props
}: TabProps & { tab: "physical" | "mechanical" | "strength" | "axis_strength" }) {
  return (
    <>
      {tab === "axis_strength" ? <p className="zorvi-caption mb-2">{EDITOR_TEXTS.strengthNote}</p> : null}
      <PropertyRows {...props} properties={propertiesOf(tab)} />
    </>
  );
}
