// The page's one follow mode, over the page's own host.
import { Follow } from "./follow";
import { pageFollowHost } from "./followHost";

export const follow = new Follow(pageFollowHost);
