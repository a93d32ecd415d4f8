// Print preparation: the settings schema, profiles and build jobs.

import { type JsonRecord, method, readRecord, takes } from "../contract";

export const am = {
  settings_schema: method("am.settings_schema", takes<JsonRecord>(), readRecord),
  profiles: method("am.profiles", takes<{ family: string }>(), readRecord),
  profile_get: method("am.profile_get", takes<{ id: string; version?: number }>(), readRecord),
  profile_create: method("am.profile_create", takes<JsonRecord>(), readRecord),
  profile_update: method("am.profile_update", takes<JsonRecord>(), readRecord),
  job_create: method("am.job_create", takes<JsonRecord>(), readRecord),
  job_update: method("am.job_update", takes<JsonRecord>(), readRecord),
};
