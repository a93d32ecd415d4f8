// Choosing widgets: check boxes, radio groups, switches, segmented choices, sliders, selects,
// combo boxes and list boxes. No first screen shows one: they come with the widgets' chunk.
import { lateWidget } from "./lateWidgets";

export type { Options, SegmentSize } from "./widgets/choice";

export const Checkbox = lateWidget("Checkbox");
export const CheckboxGroup = lateWidget("CheckboxGroup");
export const RadioGroup = lateWidget("RadioGroup");
export const Radio = lateWidget("Radio");
export const Switch = lateWidget("Switch");
export const SegmentedChoice = lateWidget("SegmentedChoice");
export const Segment = lateWidget("Segment");
export const Slider = lateWidget("Slider");
export const ListBox = lateWidget("ListBox");
export const ListItem = lateWidget("ListItem");
export const Select = lateWidget("Select");
export const ComboBox = lateWidget("ComboBox");
export const OptionChoice = lateWidget("OptionChoice");
export const OptionSelect = lateWidget("OptionSelect");
