// What the Optimise side panel's frame shows before its chunk came: its name, close button and width.
export const OPTIMISE_PANEL = { title: "Optimise", close: "Close optimise", width: 448 } as const;
