// Fields: label, control, description and error text on one frame. Text and search fields are
// drawn on the first screen; number fields come with the widgets' chunk.
import { lateWidget } from "./lateWidgets";

export {
  Description,
  FieldError,
  fieldFrame,
  Input,
  Label,
  SearchField,
  TextField,
  type FieldSize,
} from "./textFields";
export type { NullableNumberProps } from "./widgets/numberFields";

export const NumberField = lateWidget("NumberField");
export const NullableNumberField = lateWidget("NullableNumberField");
