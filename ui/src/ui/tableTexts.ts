/** What a table without rows shows unless its caller gives a view of its own. */
export const NO_RECORDS = "No records found.";
