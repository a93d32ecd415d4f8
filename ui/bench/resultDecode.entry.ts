// The result reader and a file writer for the decoding benchmark.
export { decodeResult, surfaceCopy } from "../src/fea/resultFile";
export { buildZarevora } from "../src/fea/resultFixtures";
