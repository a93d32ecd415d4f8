// The Print workspace's own texts, used by its code and its tests alike.
import { CHANGE_REJECTED } from "../schema";

export const PRINT_TEXTS = {
  noJob:
    "No build job yet. A build job places bodies on the plates of a printer, with its material and process settings.",
  newJobButton: "New build job…",
  newJobTitle: "New build job",
  newJobNote:
    "Starts with the family's generic machine, material and process; choose your own in the browser.",
  defaultJobName: (n: number) => "Build " + n,
  selectFirst: "Select bodies first (in the model or the browser)",
  allPlaced: "Every body is on the plate already",
  notShown: (label: string) => label + ": its body is not shown in the model",
  rejected: CHANGE_REJECTED,
  noSession: "no session",
  settingsFailed: (message: string) => "AM settings: " + message,
  profilesFailed: (message: string) => "AM profiles: " + message,
  deleteJob: (name: string) => "Delete " + name + "?",
  deleteJobNote: "Its plates, placed parts and settings go (undo brings them back).",
  deletePlateNote: (n: number) => "Its " + n + " placed part(s) go with it (undo brings them back).",
  deletePlateTip: "Delete the plate with its parts",
  onlyPlate: "A build job keeps at least one plate",
  partsOn: (plate: string) => "Parts on " + plate,
  removeTip: "Take it off the plate",
  placeInstance: "Place the whole instance on the plate",
  placeBody: "Place the body on the plate",
  addPlate: "Add plate",
  addPlateTip: "Add a plate (a build of its own)",
  layFlatTitle: "Lay flat",
  layFlatNote: "Pick the face of a part that goes onto the plate.",
  resetTip: "Back to the model's orientation and size, where it is on the plate",
  asModelled: "As modelled",
  overhangs: (summary: string) => "Overhangs: " + summary,
  overrideCount: (n: number) => n + " set",
  moveTitle: (axis: string) => "Move along " + axis + " (1 mm steps, Shift: 0.1 mm)",
  rotateTitle: (axis: string) => "Rotate about " + axis + " (15° steps, Shift: 1°)",
} as const;
