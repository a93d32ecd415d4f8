// The simulation's working part, a chunk of its own: the job feed, the backend calls its tools
// run, study links, and what a finished job primes. Its tools' records, enabled rules and
// stores stay with the page; this loads as the session starts its services or a tool first runs.
export { startJobFeed } from "./jobFeed";
export { meshStudy, refreshSolvers, solveStudy } from "./feaApi";
export { refreshStatus } from "./feaHost";
export { openReport } from "./results/resultCalls";
export { openStudyLink, resolveLink } from "./studyLinks";
export { openStudyResults } from "./resultsLink";
export { setExtractClient } from "./jobCalls";
