// Simulation study records: the study, its conditions, connections, mesh and
// model preparation, the solver and flow settings and the topology setup.
// Units: mm, N, N mm, MPa, °C, mm/s², kg; rotations of remote displacements in degrees.

import {
  bool,
  type Defs,
  int,
  list,
  nullable,
  num,
  oneOfInt,
  oneOfText,
  record,
  ref,
  str,
  vec,
} from "../build";

export const feaDefs: Defs = {
  FeaTopology: record({
    // No default: without the list the setup counts as one volume-fraction constraint of 0.3,
    // which a filled-in empty list would no longer say.
    constraints: list(ref("FeaTopoConstraint")),
    design_bodies: list(str(), { description: "body ids", default: [] }),
    load_cases: list(ref("FeaLoadCase"), { default: [] }),
    manufacturing: ref("FeaTopoManufacturing", { default: {} }),
    objective: ref("FeaTopoObjective", { default: { kind: "compliance", modes: 1 } }),
    obstacles: list(ref("FeaObstacle"), { default: [] }),
    preserve: list(ref("FeaPreserveFaces"), { default: [] }),
    preserve_bodies: list(str(), { description: "body ids", default: [] }),
    preserve_loads: bool({ description: "keep material at the load and support faces", default: true }),
    preserve_regions: list(ref("FeaPreserveRegion"), { default: [] }),
    preserve_thickness: nullable(num({ exclusiveMinimum: 0 }), {
      description: "mm around load / support faces; null: the mesh size",
    }),
    settings: ref("FeaTopoSettings", {
      default: {
        beta: 1,
        continuation_interval: 20,
        converged_iterations: 3,
        eta: 0.5,
        max_iterations: 200,
        min_stiffness: 1e-6,
        move_limit: 0.2,
        move_limit_final: 0.05,
        objective_tolerance: 0.001,
        penalty: 3,
        penalty_start: 1,
        penalty_step: 0.5,
        stress_p: 8,
        stress_q: 0.5,
        tolerance: 0.01,
      },
    }),
    threshold: num({
      exclusiveMinimum: 0,
      exclusiveMaximum: 1,
      description: "density of the result body's surface",
      default: 0.5,
    }),
  }),
  FeaTopoObjective: record({
    kind: oneOfText(["compliance", "mass", "volume", "frequency"], { default: "compliance" }),
    modes: int({
      minimum: 1,
      maximum: 6,
      description: "frequency: how many of the lowest frequencies",
      default: 1,
    }),
  }),
  FeaTopoConstraint: record(
    {
      direction: nullable(vec(3), { description: "displacement: the component" }),
      kind: oneOfText(["volume_fraction", "mass", "stress", "displacement", "compliance", "frequency"]),
      load: nullable(str(), { description: "displacement: a remote force (id) instead of targets" }),
      load_case: nullable(str(), { description: "stress / displacement / compliance: one case (id)" }),
      targets: list(ref("TopoRef"), { description: "displacement: point / faces", default: [] }),
      value: num({ exclusiveMinimum: 0 }),
    },
    { required: ["kind", "value"] },
  ),
  FeaTopoManufacturing: record({
    draw: nullable(ref("FeaTopoDraw")),
    extrusion: nullable(vec(3), { description: "extrusion direction" }),
    min_member_size: nullable(num({ exclusiveMinimum: 0 }), {
      description: "mm, the filter radius; null: 2.5 element sizes",
    }),
    no_enclosed_void: nullable(ref("FeaTopoNoEnclosedVoid")),
    overhang: nullable(ref("FeaTopoOverhang")),
    symmetry: list(ref("FeaTopoPlane"), { minItems: 0, maxItems: 3, default: [] }),
  }),
  FeaTopoDraw: record(
    {
      direction: vec(3),
      two_sided: bool({ default: false }),
    },
    { required: ["direction"] },
  ),
  FeaTopoOverhang: record({
    angle: num({ minimum: 10, maximum: 80, description: "degrees from the build plate", default: 45 }),
    build_direction: vec(3, { default: [0.0, 0.0, 1.0] }),
  }),
  FeaTopoNoEnclosedVoid: record({
    drain_faces: list(ref("TopoRef"), {
      description: "faces the powder leaves by; none: the whole outer boundary",
      default: [],
    }),
    max_temperature: nullable(num({ minimum: 2, maximum: 1000000.0 }), {
      description: "relative to the empty design region's; null: 1000",
    }),
  }),
  FeaTopoPlane: record(
    {
      normal: vec(3),
      origin: vec(3, { default: [0.0, 0.0, 0.0] }),
    },
    { required: ["normal"] },
  ),
  FeaObstacle: record(
    {
      body: nullable(str(), { description: "body id (kind body)" }),
      center: nullable(vec(3)),
      kind: oneOfText(["body", "box", "cylinder", "sphere"]),
      max: nullable(vec(3)),
      min: nullable(vec(3)),
      p0: nullable(vec(3)),
      p1: nullable(vec(3)),
      radius: nullable(num({ exclusiveMinimum: 0 })),
    },
    { required: ["kind"] },
  ),
  FeaPreserveFaces: record(
    {
      faces: list(ref("TopoRef"), { minItems: 1 }),
      thickness: nullable(num({ exclusiveMinimum: 0 }), { description: "mm; null: the mesh size" }),
    },
    { required: ["faces"] },
  ),
  FeaPreserveRegion: record(
    {
      depth: nullable(num(), {
        description:
          "mm from the sketch plane along its normal (negative: against it); null: through all, both ways",
      }),
      profile: ref("ProfileRef"),
    },
    { required: ["profile"] },
  ),
  FeaTopoSettings: record({
    beta: num({
      exclusiveMinimum: 0,
      maximum: 512,
      description: "projection sharpness at the start",
      default: 1,
    }),
    beta_factor: nullable(num({ exclusiveMinimum: 1, maximum: 8 }), {
      description:
        "beta's factor per continuation step; null: 2, or 1.5 with a stress constraint (the stress jumps at a sharper step)",
    }),
    beta_max: nullable(num({ exclusiveMinimum: 0, maximum: 512 }), {
      description:
        "null: 32, or 8 with a stress constraint (stress-constrained designs oscillate at sharper projections)",
    }),
    continuation_interval: int({ minimum: 1, maximum: 1000, default: 20 }),
    converged_iterations: int({ minimum: 1, maximum: 100, default: 3 }),
    eta: num({ exclusiveMinimum: 0, exclusiveMaximum: 1, description: "projection threshold", default: 0.5 }),
    max_iterations: int({ minimum: 1, maximum: 5000, default: 200 }),
    min_stiffness: num({
      exclusiveMinimum: 0,
      exclusiveMaximum: 0.1,
      description: "E of void / E",
      default: 1e-6,
    }),
    move_limit: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description: "MMA: largest change of a variable per step",
      default: 0.2,
    }),
    move_limit_final: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description: "the move limit narrowed to this over the final stage (at most move_limit)",
      default: 0.05,
    }),
    objective_tolerance: num({ exclusiveMinimum: 0, maximum: 1, default: 0.001 }),
    penalty: num({ minimum: 1, maximum: 6, default: 3 }),
    penalty_start: num({ minimum: 1, maximum: 6, default: 1 }),
    penalty_step: num({ exclusiveMinimum: 0, maximum: 5, default: 0.5 }),
    start_density: nullable(num({ exclusiveMinimum: 0, maximum: 1 }), {
      description: "null: the volume fraction limit, else 0.5",
    }),
    stress_p: num({
      minimum: 1,
      maximum: 64,
      description: "p-norm exponent of the stress measure",
      default: 8,
    }),
    stress_q: num({
      exclusiveMinimum: 0,
      maximum: 6,
      description: "stress relaxation exponent at the end: rho^q times the solid's stress (q < penalty)",
      default: 0.5,
    }),
    tolerance: num({ exclusiveMinimum: 0, maximum: 1, description: "mean density change", default: 0.01 }),
  }),
  TopologyValidation: record(
    {
      clean: nullable(num({ minimum: 0 }), {
        description:
          "mm: islands, enclosed voids, pinholes below a ball of this diameter cleaned up; null: the optimisation's filter radius",
      }),
      job_id: str({ description: "its solved optimisation" }),
      smoothing: int({ minimum: 0, maximum: 200, description: "Taubin smoothing iterations", default: 10 }),
      study_id: str({ description: "the topology study" }),
      threshold: num({ exclusiveMinimum: 0, exclusiveMaximum: 1, default: 0.5 }),
      tolerance: nullable(num({ exclusiveMinimum: 0 }), {
        description:
          "mm the reduced surface may deviate from the smoothed one (coarse where flat, fine where curved); null: a twentieth of the optimisation's element size",
      }),
    },
    { required: ["job_id", "study_id"] },
  ),
  FeaStudy: record({
    analysis: oneOfText(
      ["static", "modal", "thermal", "thermal_stress", "transient", "topology", "cfd", "buckling"],
      { default: "static" },
    ),
    bodies: list(str(), {
      description: "body ids to include (as in the mesh); empty = every solid body",
      default: [],
    }),
    bolts: list(ref("FeaBolt"), { description: "simplified bolts", default: [] }),
    cfd: nullable(ref("FeaCfd"), {
      description:
        "analysis cfd: the stream, fluid, turbulence model, ground, reference values, domain, mesh and iterations; null = the defaults",
    }),
    component: nullable(str(), {
      description:
        "analyse one component on its own (its bodies in its coordinates); null = the document / the whole assembly",
    }),
    connections: ref("FeaConnections", { default: { mode: "merge", penalty: 100, tolerance: 0.001 } }),
    connectors: list(ref("FeaConnector"), { default: [] }),
    defeature: nullable(ref("FeaDefeature")),
    excluded: list(str(), { description: "body ids left out", default: [] }),
    exclusion: nullable(ref("FeaExclusion")),
    fastener_bolts: oneOfText(["connector", "beam", "solid"], {
      description:
        "standard-part screws (fastener inserts): a connector bolt (their solids left out), a beam bolt, or their solids as they are",
      default: "connector",
    }),
    id: str({ description: "empty = generated by the op", default: "" }),
    interferences: list(ref("FeaInterference"), { default: [] }),
    joint_settings: list(ref("FeaJointSetting"), { default: [] }),
    joints: oneOfText(["ignore", "connect"], {
      description:
        "the assembly's joints as connectors: rigid holds everything, revolute / slider / cylindrical / pin-slot / planar / ball free their own motion (a hinge, a sliding bearing, ...)",
      default: "ignore",
    }),
    load_cases: list(ref("FeaLoadCase"), {
      description:
        "static: load cases on one mesh, each a named set of the study's loads and supports (load ids; weight unused) solved on its own, with envelope results (the largest von Mises stress, the smallest safety factor and the governing \u2026",
      default: [],
    }),
    loads: list(ref("FeaLoad"), { default: [] }),
    materials: list(ref("MaterialAssignment"), { default: [] }),
    mesh: ref("FeaMesh", { default: { curved: true, grading: 0.3, order: 2, refinements: [], size: null } }),
    name: str({ default: "" }),
    solver: ref("FeaSolver", { default: { reference_temperature: 20 } }),
    symmetry: list(ref("FeaSymmetry"), { default: [] }),
    topology: nullable(ref("FeaTopology"), {
      description:
        "analysis topology: design space, load cases, objective, constraints, manufacturing constraints, settings; null = the defaults",
    }),
    validation: nullable(ref("TopologyValidation"), {
      description:
        "a check of a topology optimisation's result (static / modal): its iso-surface meshed as a triangle surface, bonded to the exact preserved parts of the bodies the loads act on",
    }),
    welds: list(ref("FeaWeld"), { description: "seam welds, spot welds and rivets", default: [] }),
  }),
  FeaLoad: record(
    {
      adjustment: nullable(num(), { description: "bolt: a prescribed shortening (mm) instead of a force" }),
      ambient: nullable(num(), { description: "convection: degC" }),
      amplitude: list(vec(2), {
        description:
          "transient: [[t s, factor], ...] over time (empty: the study's amplitude); heat loads under solver.heat_transient: the share of their rise (empty: on from t = 0)",
        default: [],
      }),
      bodies: list(str(), { description: "body loads: body ids", default: [] }),
      cavity: nullable(ref("FeaCavity"), {
        description:
          "pressure: its faces enclose a fluid cavity (volume reported; volume control by the volume injected)",
      }),
      control: oneOfText(["force", "displacement"], {
        description:
          "force: displacement pulls the faces by a spring along the force until their reaction is the force (loads past a friction limit); faces and a force vector only",
        default: "force",
      }),
      coupling: nullable(oneOfText(["distributed", "rigid", "distributing"]), {
        description:
          "remote force / displacement: distributed (traction, remote force only) or rigid or distributing; null = distributed / rigid",
      }),
      direction: oneOfText(["vector", "normal"], { default: "vector" }),
      engagement: nullable(num({ exclusiveMinimum: 0 }), {
        description: "bolt: engaged thread length, mm (null: the overlap)",
      }),
      head_diameter: nullable(num({ exclusiveMinimum: 0 }), {
        description: "bolt: the head's bearing diameter d_w, mm",
      }),
      head_friction: nullable(num({ minimum: 0, maximum: 1 }), { description: "mu_K" }),
      id: str({ description: "empty = generated by the op", default: "" }),
      kind: oneOfText([
        "fixed",
        "displacement",
        "frictionless",
        "force",
        "pressure",
        "moment",
        "remote_force",
        "gravity",
        "acceleration",
        "temperature",
        "heat_flux",
        "convection",
        "heat_source",
        "bolt_preload",
        "remote_displacement",
        "bearing_load",
        "body_temperature",
        "initial_velocity",
        "aerodynamic",
      ]),
      magnitude: nullable(num()),
      max_displacement: nullable(num({ exclusiveMinimum: 0 }), {
        description:
          "displacement control: at most this far, mm (null: a tenth of the model's size); beyond it the force capacity is reported",
      }),
      moment: nullable(vec(3), { description: "remote force: a moment at the point too, N mm" }),
      name: str({ default: "" }),
      per_area: bool({ default: false }),
      per_volume: bool({ default: false }),
      point: nullable(vec(3), { description: "remote force / displacement: mm" }),
      rx: nullable(num(), { description: "remote displacement: degrees, unset = free" }),
      ry: nullable(num()),
      rz: nullable(num()),
      scatter: oneOfText(["mean", "min", "max"], {
        description: "bolt: which preload of the scatter acts",
        default: "mean",
      }),
      sequence: int({ minimum: 1, maximum: 100, description: "bolt: its tightening step", default: 1 }),
      source_job: nullable(str(), {
        description: "aerodynamic: that study's run (job id); null = its newest successful one",
      }),
      source_study: nullable(str(), {
        description: "aerodynamic: the CFD study whose result loads the faces",
      }),
      suppressed: bool({ default: false }),
      targets: list(ref("TopoRef"), {
        description: "faces / edges / vertices by persistent name (occurrence = the instance)",
        default: [],
      }),
      thread: list(ref("TopoRef"), {
        description:
          "bolt: the faces its thread engages (tapped hole / nut bore), bonded over the engagement",
        default: [],
      }),
      thread_friction: nullable(num({ minimum: 0, maximum: 1 }), { description: "mu_G" }),
      thread_size: nullable(str(), {
        description: "bolt: thread (M8, M10x1.25) when it is no standard part",
      }),
      tightening_factor: nullable(num({ minimum: 1 }), {
        description: "alpha_A = F_max / F_min of the tightening method",
      }),
      torque: nullable(num({ exclusiveMinimum: 0 }), {
        description: "bolt: tightening torque, N m (VDI 2230)",
      }),
      vector: nullable(vec(3)),
      x: nullable(num(), { description: "displacement: mm, unset = free" }),
      y: nullable(num()),
      z: nullable(num()),
    },
    { required: ["kind"] },
  ),
  FeaCavity: record({
    bulk_modulus: nullable(num({ exclusiveMinimum: 0 }), {
      description: "the fluid's bulk modulus, MPa (null: incompressible)",
    }),
    volume: nullable(num(), {
      description: "volume control: the volume injected at load factor 1, mm^3 (null: pressure control)",
    }),
  }),
  FeaConnections: record({
    conductance: nullable(num({ minimum: 0 }), {
      description: "thermal contact conductance W/(m^2 K) of tied / touching faces; null = perfect contact",
    }),
    formulation: oneOfText(["penalty", "augmented_lagrange"], {
      description:
        "penalty: some penetration, pressures depend on the stiffness; augmented_lagrange: pressures independent of it, a few more iterations",
      default: "penalty",
    }),
    friction: num({
      minimum: 0,
      maximum: 2,
      description: "contact: Coulomb coefficient of the touching faces (0 = frictionless)",
      default: 0,
    }),
    mode: oneOfText(["merge", "tie", "contact", "none"], { default: "merge" }),
    pairs: list(ref("FeaContactPair"), { default: [] }),
    penalty: num({
      exclusiveMinimum: 0,
      description:
        "tie / contact: stiffness factor (x E / h); higher: less penetration, worse conditioning (more iterations)",
      default: 100,
    }),
    search_distance: num({ minimum: 0, description: "mm: faces this far apart are pairs too", default: 0 }),
    sliding: oneOfText(["small", "large"], {
      description:
        "small: matched once in the undeformed geometry; large: matched again as the parts move (sliding further than an element), more iterations",
      default: "small",
    }),
    tolerance: num({
      exclusiveMinimum: 0,
      description: "mm: gaps up to this count as touching",
      default: 0.001,
    }),
  }),
  FeaContactPair: record(
    {
      a: list(ref("TopoRef"), { minItems: 1, description: "faces of one body (the master surface)" }),
      b: list(ref("TopoRef"), {
        minItems: 1,
        description: "faces of the other body (its nodes are checked)",
      }),
      conductance: nullable(num({ minimum: 0 }), {
        description: "thermal contact conductance W/(m^2 K), 0 = insulated; null = connections.conductance",
      }),
      friction: nullable(num({ minimum: 0, maximum: 2 }), {
        description: "Coulomb coefficient; null = connections.friction",
      }),
      id: str({ description: "empty = generated by the op", default: "" }),
      interference: nullable(num({ minimum: 0 }), {
        description: "press / shrink fit: overlap to resolve, mm",
      }),
      kind: oneOfText(["bonded", "frictionless", "frictional", "no_separation", "rough"], {
        default: "frictional",
      }),
      name: str({ default: "" }),
      penalty: nullable(num({ exclusiveMinimum: 0 }), {
        description: "contact stiffness factor; null = connections.penalty",
      }),
      search_distance: nullable(num({ minimum: 0 }), {
        description: "mm; null = connections.search_distance",
      }),
      sliding: nullable(oneOfText(["small", "large"]), { description: "null = connections.sliding" }),
      stabilize: nullable(oneOfText(["off", "auto", "factor"]), {
        description: "null = solver.contact.stabilize",
      }),
      stabilize_factor: nullable(num({ exclusiveMinimum: 0 }), {
        description: "null = solver.contact.stabilize_factor",
      }),
      wear: nullable(ref("FeaPairWear"), {
        description: "this pair's wear coefficients; null = solver.wear's",
      }),
    },
    { required: ["a", "b"] },
  ),
  FeaConnector: record(
    {
      a: ref("FeaConnectorEnd"),
      axial: num({ minimum: 0, description: "N/mm", default: 0 }),
      b: nullable(ref("FeaConnectorEnd"), { description: "spring: null = the ground" }),
      bending: num({ minimum: 0, description: "N mm/rad", default: 0 }),
      direction: nullable(vec(3)),
      id: str({ description: "empty = generated by the op", default: "" }),
      inertia: nullable(vec(3), { description: "kg mm^2 about x, y, z" }),
      kind: oneOfText(["spring", "coupling", "mass"], { default: "spring" }),
      mass: num({ minimum: 0, description: "kg", default: 0 }),
      name: str({ default: "" }),
      preload: num({ description: "N, tension > 0", default: 0 }),
      shear: num({ minimum: 0, description: "N/mm", default: 0 }),
      suppressed: bool({ default: false }),
      torsion: num({ minimum: 0, description: "N mm/rad", default: 0 }),
    },
    { required: ["a"] },
  ),
  FeaConnectorEnd: record(
    {
      coupling: oneOfText(["rigid", "distributing"], { default: "rigid" }),
      point: nullable(vec(3), { description: "reference point, mm; null = the targets' centroid" }),
      targets: list(ref("TopoRef"), {
        minItems: 1,
        description: "faces / edges / vertices (occurrence = the instance)",
      }),
    },
    { required: ["targets"] },
  ),
  FeaBolt: record(
    {
      grade: str({ description: "property class", default: "8.8" }),
      head: list(ref("TopoRef"), { minItems: 1, description: "the head-side hole (cylindrical face)" }),
      head_diameter: nullable(num({ exclusiveMinimum: 0 }), {
        description: "d_w, mm (null: ISO 4762 socket head)",
      }),
      head_friction: nullable(num({ minimum: 0, maximum: 1 })),
      id: str({ description: "empty = generated by the op", default: "" }),
      level: oneOfText(["connector", "beam", "virtual"], { default: "connector" }),
      magnitude: nullable(num({ exclusiveMinimum: 0 }), { description: "preload, N" }),
      name: str({ default: "" }),
      nut: list(ref("TopoRef"), {
        minItems: 1,
        description: "the nut-side hole or the tapped hole (cylindrical face)",
      }),
      scatter: oneOfText(["mean", "min", "max"], { default: "mean" }),
      sequence: int({ minimum: 1, maximum: 100, default: 1 }),
      size: str({ description: "thread, e.g. M8" }),
      suppressed: bool({ default: false }),
      thread_friction: nullable(num({ minimum: 0, maximum: 1 })),
      tightening_factor: nullable(num({ minimum: 1 })),
      torque: nullable(num({ exclusiveMinimum: 0 }), { description: "N m" }),
    },
    { required: ["head", "nut", "size"] },
  ),
  FeaWeld: record({
    bodies: list(str(), { description: "the two joined bodies (body ids); empty = found", default: [] }),
    diameter: nullable(num({ exclusiveMinimum: 0 }), { description: "spot / rivet: d, mm" }),
    edges: list(ref("TopoRef"), { description: "seam welds: the weld line", default: [] }),
    holes: list(ref("TopoRef"), {
      description: "spot / rivet: the two holes (cylindrical faces)",
      default: [],
    }),
    id: str({ description: "empty = generated by the op", default: "" }),
    intermittent: nullable(ref("FeaWeldIntermittent")),
    kind: oneOfText(["fillet", "butt", "partial_penetration", "spot", "rivet"], { default: "fillet" }),
    leg: nullable(num({ exclusiveMinimum: 0 }), { description: "fillet: z, mm (a sqrt 2)" }),
    name: str({ default: "" }),
    point: nullable(vec(3), { description: "spot / rivet: where, mm" }),
    rest: oneOfText(["contact", "none"], {
      description: "the rest of the joined faces: in contact, or not connected",
      default: "contact",
    }),
    sides: oneOfText(["single", "double"], { default: "single" }),
    suppressed: bool({ default: false }),
    throat: nullable(num({ exclusiveMinimum: 0 }), { description: "a, mm" }),
  }),
  FeaWeldIntermittent: record(
    {
      count: int({ minimum: 1, maximum: 1000, description: "n" }),
      gap: num({ exclusiveMinimum: 0, description: "e, mm" }),
      length: num({ exclusiveMinimum: 0, description: "l, mm" }),
    },
    { required: ["count", "gap", "length"] },
  ),
  FeaMesh: record({
    adaptive: nullable(ref("FeaAdaptive"), { description: "mesh convergence passes; null = one mesh" }),
    auto_refine: nullable(ref("FeaAutoRefine")),
    body_sizes: list(ref("FeaBodySize"), { default: [] }),
    curved: bool({ description: "second-order geometry on curved faces", default: true }),
    grading: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description: "how fast sizes may grow (Netgen grading)",
      default: 0.3,
    }),
    min_size: nullable(num({ exclusiveMinimum: 0 }), { description: "mm" }),
    order: oneOfInt([1, 2, 3], { description: "element order (2: quadratic tetrahedra)", default: 2 }),
    refinements: list(ref("MeshRefinement"), { default: [] }),
    size: nullable(num({ exclusiveMinimum: 0 }), {
      description: "global element size, mm (null = automatic)",
    }),
  }),
  FeaAdaptive: record({
    max_passes: int({ minimum: 2, maximum: 10, default: 4 }),
    method: oneOfText(["adaptive", "uniform"], {
      description: "adaptive: smaller elements where the error estimate is large; uniform: all 0.7x as big",
      default: "adaptive",
    }),
    threshold: num({
      exclusiveMinimum: 0,
      exclusiveMaximum: 1,
      description:
        "adaptive: the elements with the largest error that together carry this share of the estimated error are halved",
      default: 0.5,
    }),
    tolerance: num({
      exclusiveMinimum: 0,
      maximum: 50,
      description: "% change of the peak value between passes",
      default: 2,
    }),
  }),
  FeaAutoRefine: record({
    bolts: bool({ default: true }),
    contacts: bool({ default: true }),
    factor: num({ exclusiveMinimum: 0, maximum: 1, default: 0.5 }),
  }),
  FeaBodySize: record(
    {
      bodies: list(str(), {
        minItems: 1,
        description: "body ids as in the mesh, or component ids (every instance of it)",
      }),
      size: num({ exclusiveMinimum: 0, description: "mm" }),
    },
    { required: ["bodies", "size"] },
  ),
  MeshRefinement: record(
    {
      id: str({ description: "empty = generated by the op", default: "" }),
      size: num({ exclusiveMinimum: 0, description: "mm" }),
      targets: list(ref("TopoRef"), { minItems: 1 }),
    },
    { required: ["size", "targets"] },
  ),
  FeaSymmetry: record(
    {
      normal: vec(3),
      origin: vec(3, { default: [0.0, 0.0, 0.0] }),
    },
    { required: ["normal"] },
  ),
  FeaExclusion: record({
    keep_mass: bool({ default: true }),
    max_size: nullable(num({ exclusiveMinimum: 0 }), {
      description: "mm: bodies whose bounding box diagonal is smaller",
    }),
    max_volume: nullable(num({ exclusiveMinimum: 0 }), { description: "mm^3: smaller bodies" }),
    standard_parts: bool({ description: "screws, nuts, washers, pins (standard parts)", default: false }),
  }),
  FeaDefeature: record({
    chamfer_size: nullable(num({ exclusiveMinimum: 0 }), { description: "mm: chamfers up to this width" }),
    face_width: nullable(num({ exclusiveMinimum: 0 }), {
      description: "mm: any face narrower than this (tiny elements)",
    }),
    fillet_radius: nullable(num({ exclusiveMinimum: 0 }), {
      description: "mm: fillets (rounds) up to this radius",
    }),
    hole_diameter: nullable(num({ exclusiveMinimum: 0 }), { description: "mm: holes up to this diameter" }),
    threads: bool({ description: "modelled threads become plain cylinders (cosmetic)", default: false }),
  }),
  FeaInterference: record(
    {
      a: str({ description: "body id" }),
      b: str({ description: "body id" }),
      resolution: oneOfText(["bonded", "press_fit", "exclude_a", "exclude_b", "ignore"]),
    },
    { required: ["a", "b", "resolution"] },
  ),
  FeaJointSetting: record(
    {
      compression_only: bool({
        description: "along the joint axis it pushes only (lifts off)",
        default: false,
      }),
      ignore: bool({ description: "leave this joint out", default: false }),
      joint: str({ description: "joint id" }),
      locked: bool({ description: "its free motion held too (a motor / brake)", default: false }),
      radial: nullable(num({ exclusiveMinimum: 0 }), {
        description: "N/mm: a finite stiffness across the joint axis (a bearing) instead of rigid",
      }),
    },
    { required: ["joint"] },
  ),
  FeaLoadCase: record({
    id: str({ description: "empty = generated by the op", default: "" }),
    loads: list(str(), { description: "ids of the study's loads and supports in this case", default: [] }),
    name: str({ default: "" }),
    weight: num({
      minimum: 0,
      maximum: 1000000.0,
      description: "weight in the compliance objective",
      default: 1,
    }),
  }),
  MaterialAssignment: record(
    {
      bodies: list(str(), {
        minItems: 1,
        description:
          "body ids as in the mesh (<feature>/body[<n>], instances <body>@<occurrence path>); a component id assigns every body of that component's instances",
      }),
      csys: nullable(str(), {
        description:
          "a construction coordinate system (feature id, in the bodies' own coordinates) whose x, y, z are the material axes 1, 2, 3, instead of orientation; it follows the model",
      }),
      cylinder: nullable(ref("CylindricalAxes"), {
        description:
          "cylindrical material axes (radial / tangential / axial about an axis) instead of orientation",
      }),
      material: str({
        description:
          "material id: builtin:<name> (catalogue), user:<name> (user library, copied into the document) or doc:<name> (the document's own); the keys before (steel, aluminium, ...) are accepted and mapped",
      }),
      orientation: nullable(ref("MaterialOrientation"), {
        description: "the material axes in the bodies' own coordinates; null: the body's x, y, z",
      }),
    },
    { required: ["bodies", "material"] },
  ),
  MaterialOrientation: record({
    axis1: vec(3, { default: [1.0, 0.0, 0.0] }),
    axis2: vec(3, { default: [0.0, 1.0, 0.0] }),
  }),
  CylindricalAxes: record(
    {
      axis: vec(3, { description: "the axis direction (the body's own coordinates)" }),
      axis1: oneOfText(["radial", "tangential", "axial"], { default: "tangential" }),
      axis2: oneOfText(["radial", "tangential", "axial"], { default: "axial" }),
      origin: vec(3, { description: "a point on the axis, mm (the body's own coordinates)" }),
    },
    { required: ["axis", "origin"] },
  ),
  FeaSolver: record({
    backend: nullable(str(), { description: "solver backend id (fea_solvers); null = the best one" }),
    contact: nullable(ref("FeaContactSolver"), { description: "contact iterations; null = the defaults" }),
    eigen: ref("FeaEigen", { default: {} }),
    heat_transient: nullable(ref("FeaHeatTransient"), {
      description:
        "thermal / thermal stress: transient heat conduction (duration, time steps, initial temperature; the heat loads over time by their amplitude); null = steady",
    }),
    linear: ref("FeaLinear", { default: {} }),
    load_path: list(num(), {
      minItems: 1,
      maxItems: 100,
      description:
        "static: the load factors the loads (and prescribed displacements) go through in turn, each step in increments from the last one: [1, 0] loads and unloads again (residual stresses); [1, -1, 1] reverses them",
      default: [1.0],
    }),
    load_steps: int({
      minimum: 1,
      maximum: 100,
      description:
        "static with contact: the loads in this many increments (friction is path dependent); steps.initial / count take precedence",
      default: 1,
    }),
    nlgeom: bool({
      description:
        "geometric nonlinearity (static, thermal stress): large rotations and strains (total Lagrangian, the log strain of the deformation gradient), plasticity in finite strain, rubber hyperelastic. A pressure acts on the deformed faces \u2026",
      default: false,
    }),
    nonlinear: nullable(ref("FeaNonlinear"), {
      description: "Newton iterations per increment; null = the defaults",
    }),
    output: nullable(ref("FeaOutput"), {
      description:
        "result frames per load increment (static) and the frames' fields; null = the end state only",
    }),
    plasticity: bool({
      description:
        "static (and the static state of a prestressed modal or buckling study): the materials with a stress-strain curve yield (J2 / von Mises,; their curves over temperature, kinematic / combined hardening of materials with cyclic data, \u2026",
      default: false,
    }),
    prestress: bool({
      description:
        "modal: about the static state of the study's loads and bolt preloads (contact states, stress stiffening); false: supports only, contact closed at the start bonded",
      default: false,
    }),
    reference_temperature: num({ description: "degC, stress-free temperature", default: 20 }),
    steps: nullable(ref("FeaSteps"), { description: "adaptive load increments; null = the defaults" }),
    temperature_path: list(num(), {
      minItems: 0,
      maxItems: 100,
      description:
        "non-isothermal loading (static with body temperatures, thermal stress): per step of load_path the temperature factor at its end (from 0, linear within a step), the temperature T_ref + factor (T - T_ref) of the body temperatures \u2026",
      default: [],
    }),
    threads: nullable(int({ minimum: 1 }), {
      description: "OpenMP threads of the solver (null = every core); fewer: leaves cores for other work",
    }),
    time_path: list(num(), {
      minItems: 0,
      maxItems: 100,
      description:
        "thermal stress with heat_transient: per step of load_path the time (s) of the heat solution at its end (from 0, linear within a step); each load increment takes the temperature field of its time (thermal strain, E/nu, hardening \u2026",
      default: [],
    }),
    transient: nullable(ref("FeaTransient"), {
      description: "transient: time integration, damping, amplitude, results over time; null = the defaults",
    }),
    wear: nullable(ref("FeaWear"), {
      description: "wear simulation of the contact pairs (cycles, passes, coefficients); null = off",
    }),
  }),
  FeaSteps: record({
    control: oneOfText(["load", "arc_length"], {
      description:
        "load: each increment prescribes the load factor; arc_length: the path length, the load factor follows (past limit points: snap-through, gross sliding)",
      default: "load",
    }),
    count: nullable(int({ minimum: 1, maximum: 100000 }), {
      description: "instead of initial: the first increment 1 / count",
    }),
    cutback: num({
      exclusiveMinimum: 0,
      maximum: 0.95,
      description: "the size after a cutback, x; smaller: recovers faster from a failure, more increments",
      default: 0.5,
    }),
    easy_iterations: int({
      minimum: 1,
      maximum: 1000,
      description: "an increment of at most this many Newton steps is easy",
      default: 6,
    }),
    grow_after: int({
      minimum: 1,
      maximum: 1000,
      description: "easy increments in a row before one grows",
      default: 2,
    }),
    growth: num({
      minimum: 1,
      maximum: 10,
      description: "the size after easy increments, x; larger: fewer increments, more cutbacks",
      default: 1.5,
    }),
    initial: nullable(num({ exclusiveMinimum: 0, maximum: 1 }), {
      description:
        "the first increment, a share of the load (null = 1 / load_steps), at most max; smaller: a safer start, more increments",
    }),
    max: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description:
        "the largest increment; smaller: follows a path-dependent load (friction) more closely, more increments",
      default: 1,
    }),
    max_cutbacks: int({
      minimum: 0,
      maximum: 100,
      description:
        "cutbacks in a row of one increment before the run stops; more: more persistent, slower to give up",
      default: 6,
    }),
    max_increments: int({
      minimum: 1,
      maximum: 100000,
      description: "arc length: stop after this many increments",
      default: 100,
    }),
    max_load_factor: num({
      exclusiveMinimum: 0,
      maximum: 1000000.0,
      description: "arc length: stop at this load factor",
      default: 1,
    }),
    min: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description: "the smallest increment cutbacks may reach; smaller: more cutbacks before the run stops",
      default: 0.001,
    }),
    monitor: nullable(ref("FeaMonitor")),
  }),
  FeaMonitor: record(
    {
      component: oneOfText(["x", "y", "z", "magnitude"], { default: "magnitude" }),
      max_displacement: nullable(num({ exclusiveMinimum: 0 }), { description: "mm" }),
      point: vec(3),
    },
    { required: ["point"] },
  ),
  FeaNonlinear: record({
    displacement_tol: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description:
        "a Newton step / the displacement below this: 'stopped moving' (the stalled residual applies); larger: stalls are recognised sooner",
      default: 1e-6,
    }),
    divergence: num({
      exclusiveMinimum: 1,
      description:
        "diverging: the residual above this times the increment's first; smaller: cut back sooner, larger: more patience with a rough start",
      default: 1000,
    }),
    line_search: int({
      minimum: 1,
      maximum: 60,
      description:
        "backtracking halvings of a Newton step; more: rescues steps that overshoot, at the cost of residual evaluations",
      default: 10,
    }),
    max_iter: int({
      minimum: 1,
      maximum: 1000,
      description:
        "Newton steps per increment; more: hard increments converge instead of being cut back, fewer: a failing increment is cut back sooner",
      default: 50,
    }),
    newton_eta: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description:
        "inexact Newton (eta): the iterative linear solve of a step reduces the residual by this; smaller: more Krylov iterations per step, larger: more Newton steps",
      default: 0.001,
    }),
    newton_floor: num({
      minimum: 0,
      maximum: 1,
      description: "inexact Newton: the linear solve goes no further than this share of the forces at work",
      default: 1e-5,
    }),
    on_nonconvergence: oneOfText(["cutback", "stop", "continue"], {
      description:
        "an increment that does not converge: cutback (retry it smaller), stop (the last converged increment as partial results) or continue (accept it: fast, inaccurate)",
      default: "cutback",
    }),
    residual_tol: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description:
        "converged: the out-of-balance force / the forces at work below this; tighter: more iterations, looser: equilibrium and contact pressure error",
      default: 0.001,
    }),
    stagnation: int({
      minimum: 0,
      maximum: 1000,
      description:
        "stagnating: this many iterations without getting 10 % below the lowest residual (0 = off); smaller: cut back sooner",
      default: 12,
    }),
    stalled_residual_tol: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description:
        "enough once the steps stop moving the displacements (at least residual_tol); looser: stalled increments are accepted sooner, less accurate",
      default: 0.01,
    }),
    step_limit: num({
      minimum: 0,
      maximum: 1000000.0,
      description:
        "a Newton step moves no contact node more than this many element sizes (0 = no limit); smaller: steadier contact, more iterations",
      default: 1,
    }),
  }),
  FeaContactSolver: record({
    augment_tol: num({
      exclusiveMinimum: 0,
      maximum: 1,
      description: "augmented Lagrange: penetration / element size to reach; tighter: more augmentations",
      default: 0.001,
    }),
    changes_count: int({
      minimum: 0,
      maximum: 1000000.0,
      description: "settled: or at most this many nodes change state",
      default: 2,
    }),
    changes_fraction: num({
      minimum: 0,
      maximum: 1,
      description:
        "settled: at most this share of the contact nodes changes state; looser: settles sooner, the contact status less exact",
      default: 0.002,
    }),
    force_tol: num({
      minimum: 0,
      maximum: 1,
      description:
        "settled: or the friction forces change by less than this, relative; looser: settles despite nodes flipping at the stick / slip border, tighter: more contact iterations",
      default: 0.005,
    }),
    freeze_after: int({
      minimum: 0,
      maximum: 1000,
      description:
        "freeze the contact states after this many updates, converge and check (0 = never); smaller: ends chatter sooner, may need a check iteration more",
      default: 0,
    }),
    hysteresis: num({
      minimum: 0,
      maximum: 1,
      description:
        "a sticking node slips beyond the friction cone by this share; larger: less chatter at the stick / slip border, friction force error",
      default: 0.02,
    }),
    max_iter: int({
      minimum: 1,
      maximum: 1000,
      description:
        "contact state updates per increment (the Newton steps: nonlinear.max_iter); more: chattering contact gets more chances, slower",
      default: 50,
    }),
    predict: bool({
      description:
        "a Newton step the line search cannot take: the contact states at its full trial point as the next active set (frozen until that problem converges)",
      default: true,
    }),
    rematch: num({
      minimum: 0,
      maximum: 100,
      description:
        "large sliding: matched again during the iterations once a node slid this many element sizes (0 = only once the states settle)",
      default: 0.5,
    }),
    slip_spring: num({
      minimum: 0,
      maximum: 1,
      description:
        "soft spring along the sliding direction in the tangent, x k; larger: steadier sliding, a small friction force error",
      default: 1e-5,
    }),
    slip_tol: num({
      minimum: 0,
      maximum: 10,
      description:
        "slip accuracy: an increment's slip against two half increments, relative, above it the increment is cut back (0 = off); tighter: path-accurate friction, more increments",
      default: 0,
    }),
    stabilization: num({
      minimum: 0,
      maximum: 0.01,
      description:
        "weak spring on every contact node, x its stiffness; larger: steadier when contact opens, a small force error",
      default: 1e-7,
    }),
    stabilize: nullable(oneOfText(["off", "auto", "factor"]), {
      description:
        "contact stabilization: a viscous spring on every contact node against its motion since the last converged increment; auto: once an increment fails or a body is held only by contact; null: off (a quasi-static transient study, auto)",
    }),
    stabilize_end: num({
      minimum: 0,
      maximum: 1,
      description: "stabilization: the share left at the end of the step (ramped linearly from 1)",
      default: 0,
    }),
    stabilize_factor: nullable(num({ exclusiveMinimum: 0, maximum: 1000 }), {
      description:
        "its stiffness x the node's contact stiffness / increment size; null: 1e-8 (a quasi-static transient study: 1e-9)",
    }),
    stabilize_warn: num({
      exclusiveMinimum: 0,
      description: "stabilization: warn above this share of the strain energy dissipated",
      default: 0.05,
    }),
  }),
  FeaLinear: record({
    abs_tol: num({ minimum: 0, description: "iterative: or this absolute residual", default: 0 }),
    amg: nullable(ref("FeaAmg"), { description: "null = the defaults" }),
    direct_memory: nullable(num({ exclusiveMinimum: 0 }), {
      description: "auto: the factor's limit, MB (null: half the free memory)",
    }),
    direct_work: nullable(num({ exclusiveMinimum: 0 }), {
      description:
        "auto: the limit of a factorization's estimated operations (null: 2e9, with contact, ties or connectors 5e9)",
    }),
    krylov: oneOfText(["cg", "minres", "gmres", "bicgstab"], {
      description:
        "iterative: CG for the symmetric systems of elasticity and heat; MINRES, GMRES, BiCGStab for comparisons",
      default: "cg",
    }),
    max_iter: int({
      minimum: 10,
      maximum: 1000000.0,
      description: "iterative: at most this many Krylov iterations",
      default: 20000,
    }),
    method: oneOfText(["auto", "direct", "iterative"], {
      description:
        "auto: direct when the factor fits (memory, work), else iterative; direct: robust for contact and ties, memory grows fast with the model; iterative: little memory, may stall on ill-conditioned models",
      default: "auto",
    }),
    ordering: oneOfText(["auto", "amd", "metis"], {
      description: "direct: fill-reducing ordering",
      default: "auto",
    }),
    preconditioner: oneOfText(["amg", "jacobi", "none"], {
      description: "iterative: AMG (few iterations, setup cost), Jacobi (cheap, many iterations)",
      default: "amg",
    }),
    rel_tol: num({
      minimum: 0,
      exclusiveMaximum: 1,
      description:
        "iterative: the residual relative to the right-hand side; tighter: more iterations, looser: displacement error",
      default: 1e-8,
    }),
    restart: int({ minimum: 2, maximum: 10000, description: "gmres", default: 50 }),
  }),
  FeaAmg: record({
    coarsening: oneOfText(["hmis", "pmis", "falgout"], { default: "hmis" }),
    rigid_body_modes: bool({ default: false }),
    smoother: oneOfText(["auto", "l1_gs", "l1_jacobi", "chebyshev"], { default: "auto" }),
    strength: nullable(num({ exclusiveMinimum: 0, exclusiveMaximum: 1 }), {
      description: "strong threshold; null = the default",
    }),
  }),
  FeaEigen: record({
    max_iter: int({
      minimum: 1,
      maximum: 100000,
      description: "eigensolver iterations at most",
      default: 400,
    }),
    method: oneOfText(["auto", "lobpcg", "shift_invert"], {
      description:
        "LOBPCG with AMG (little memory) or shift-invert with the direct factorization (fast, memory); auto: shift-invert when the linear solver's auto would factor",
      default: "auto",
    }),
    modes: int({
      minimum: 1,
      maximum: 100,
      description: "number of modes; more: a longer solve",
      default: 6,
    }),
    shift: nullable(num(), {
      description:
        "(rad/s)^2, the modes nearest it; null = automatic when the model is free (rigid-body modes)",
    }),
    tol: num({
      minimum: 1e-14,
      maximum: 0.1,
      description: "relative residual of the eigenpairs; tighter: more iterations",
      default: 1e-8,
    }),
  }),
  FeaTransient: record({
    amplitude: list(vec(2), {
      description: "[[t s, factor], ...]; empty: 1 (quasi-static: a ramp)",
      default: [],
    }),
    beta: num({ exclusiveMinimum: 0, maximum: 0.5, description: "newmark", default: 0.25 }),
    duration: num({ exclusiveMinimum: 0, maximum: 1000000000.0, description: "s", default: 1 }),
    error_control: nullable(bool(), { description: "half-step residual control; null: on when dynamic" }),
    frames: int({ minimum: 1, maximum: 500, default: 20 }),
    gamma: num({ minimum: 0.5, maximum: 1, description: "newmark", default: 0.5 }),
    half_step_tol: num({ exclusiveMinimum: 0, maximum: 1000, default: 0.01 }),
    integrator: oneOfText(["generalized_alpha", "newmark", "hht"], { default: "generalized_alpha" }),
    kinetic_warn: num({
      exclusiveMinimum: 0,
      maximum: 1000,
      description: "quasi-static: kinetic / strain energy",
      default: 0.05,
    }),
    mass: oneOfText(["consistent", "lumped"], { default: "consistent" }),
    max_steps: int({ minimum: 1, maximum: 1000000.0, default: 10000 }),
    mode: oneOfText(["dynamic", "quasi_static"], { default: "dynamic" }),
    monitors: list(ref("FeaTimeMonitor"), { default: [] }),
    rayleigh_alpha: num({ minimum: 0, maximum: 1000000000000.0, description: "1/s, x M", default: 0 }),
    rayleigh_beta: num({ minimum: 0, maximum: 1000, description: "s, x K", default: 0 }),
    rho_inf: nullable(num({ minimum: 0, maximum: 1 }), {
      description: "spectral radius at infinity; null: 0.9 dynamic, 0 quasi-static (hht 0.5)",
    }),
  }),
  FeaTimeMonitor: record(
    {
      name: str({ default: "" }),
      point: vec(3),
    },
    { required: ["point"] },
  ),
  FeaHeatTransient: record({
    duration: num({ exclusiveMinimum: 0, maximum: 1000000000.0, description: "s", default: 1 }),
    frames: int({ minimum: 1, maximum: 500, default: 20 }),
    growth: num({ minimum: 1, maximum: 2, default: 1 }),
    initial_temperature: nullable(num(), { description: "degC; null: solver.reference_temperature" }),
    steps: int({ minimum: 1, maximum: 5000, default: 20 }),
    theta: num({ minimum: 0.5, maximum: 1, default: 1 }),
  }),
  FeaOutput: record({
    fields: list(oneOfText(["von_mises", "equivalent_plastic_strain", "contact_pressure"]), {
      minItems: 0,
      maxItems: 3,
      description: "the frames' fields besides the displacement",
      default: ["von_mises"],
    }),
    increments: {
      ...{ anyOf: [oneOfText(["none", "all"]), int()] },
      ...{ description: "none or all or N (every N-th converged load increment)", default: "none" },
    },
    max_frames: int({ minimum: 2, maximum: 1000, default: 200 }),
  }),
  FeaWear: record({
    K: nullable(num({ minimum: 0, maximum: 1000000.0 }), { description: "impact, mm^3 per basis unit^q" }),
    basis: oneOfText(["energy", "velocity", "momentum"], { default: "energy" }),
    cycles: num({
      exclusiveMinimum: 0,
      maximum: 1000000000000000.0,
      description: "N, the load cycles the study stands for",
      default: 1,
    }),
    enabled: bool({ default: true }),
    geometry_update: bool({
      description:
        "after each pass move the worn faces (and the mesh under them) inwards and find the contact again on the worn geometry, instead of taking the depth off the gaps: for wear deep against the wall or the first element layer, or \u2026",
      default: false,
    }),
    hardness: nullable(num({ exclusiveMinimum: 0, maximum: 100000 }), { description: "H, MPa" }),
    impact_distribution: oneOfText(["duration", "event"], { default: "duration" }),
    k: nullable(num({ minimum: 0, maximum: 1 }), { description: "sliding, dimensionless" }),
    m: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "pressure exponent" }),
    mesh_motion: nullable(ref("FeaWearMeshMotion"), {
      description: "how the geometry update moves the mesh",
    }),
    n: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "slip exponent" }),
    passes: int({
      minimum: 1,
      maximum: 50,
      description: "solves the cycles are split over (the geometry updated after each)",
      default: 3,
    }),
    q: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "impact exponent" }),
  }),
  FeaPairWear: record({
    K: nullable(num({ minimum: 0, maximum: 1000000.0 }), { description: "impact, mm^3 per basis unit^q" }),
    a: nullable(ref("FeaWearCoefficients"), { description: "master side" }),
    b: nullable(ref("FeaWearCoefficients"), { description: "slave side" }),
    basis: nullable(oneOfText(["energy", "velocity", "momentum"])),
    enabled: bool({ default: true }),
    hardness: nullable(num({ exclusiveMinimum: 0, maximum: 100000 }), { description: "H, MPa" }),
    impact: nullable(num({ minimum: 0 }), {
      description:
        "the impacts' energy J / velocity m/s / momentum kg m/s; null = from the transient's velocities",
    }),
    k: nullable(num({ minimum: 0, maximum: 1 }), { description: "sliding, dimensionless" }),
    m: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "pressure exponent" }),
    n: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "slip exponent" }),
    q: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "impact exponent" }),
  }),
  FeaWearCoefficients: record({
    K: nullable(num({ minimum: 0, maximum: 1000000.0 }), { description: "impact, mm^3 per basis unit^q" }),
    hardness: nullable(num({ exclusiveMinimum: 0, maximum: 100000 }), { description: "H, MPa" }),
    k: nullable(num({ minimum: 0, maximum: 1 }), { description: "sliding, dimensionless" }),
    q: nullable(num({ exclusiveMinimum: 0, maximum: 10 }), { description: "impact exponent" }),
  }),
  FeaWearMeshMotion: record({
    depth_smoothing: int({ minimum: 0, maximum: 50, default: 0 }),
    layers: int({
      minimum: 1,
      maximum: 50,
      description: "element layers the motion spreads into",
      default: 3,
    }),
    method: oneOfText(["laplacian", "elastic", "none"], { default: "laplacian" }),
    min_quality: num({ minimum: 0, exclusiveMaximum: 1, default: 0.05 }),
  }),
  FeaCfd: record({
    above: num({
      minimum: 1,
      maximum: 50,
      description: "body lengths above (and below without ground)",
      default: 5,
    }),
    cfl: num({
      exclusiveMinimum: 0,
      maximum: 1000,
      description: "SU2's starting CFL number (adapted up to 2.5 times it)",
      default: 20,
    }),
    density: nullable(num({ exclusiveMinimum: 0 }), { description: "custom fluid: kg/m^3" }),
    direction: vec(3, { description: "the stream's direction (document axes)", default: [1.0, 0.0, 0.0] }),
    downstream: num({ minimum: 2, maximum: 100, description: "body lengths behind", default: 12 }),
    far_size: nullable(num({ exclusiveMinimum: 0 }), { description: "mm; null: a body length" }),
    first_layer: nullable(num({ exclusiveMinimum: 0 }), { description: "mm; null: from the target y+" }),
    fluid: oneOfText(["air", "water", "custom"], { default: "air" }),
    ground: oneOfText(["none", "ground", "symmetry"], {
      description:
        "a plane under the bodies (normal to up): ground (a road moving with the stream) or symmetry (half model, slip)",
      default: "none",
    }),
    ground_offset: num({ minimum: 0, description: "mm below the bodies' lowest point", default: 0 }),
    iterations: int({ minimum: 10, maximum: 100000, default: 1500 }),
    lateral: num({ minimum: 1, maximum: 50, description: "body lengths to the sides", default: 5 }),
    layers: int({
      minimum: -1,
      maximum: 40,
      description: "prism layers on the walls: 0 automatic, -1 none",
      default: 0,
    }),
    moment_center: nullable(vec(3), { description: "mm; null: the centre of the bodies' bounding box" }),
    reference_area: nullable(num({ exclusiveMinimum: 0 }), {
      description: "m^2; null: the projected frontal area",
    }),
    reference_length: nullable(num({ exclusiveMinimum: 0 }), {
      description: "m; null: the length along the stream",
    }),
    residual_drop: num({
      exclusiveMinimum: 0,
      maximum: 15,
      description: "orders of magnitude of rms[P]",
      default: 3,
    }),
    sample: bool({ description: "the flow field on a grid (slices and streamlines)", default: true }),
    speed: num({ exclusiveMinimum: 0, maximum: 1000, description: "free-stream speed, m/s", default: 15 }),
    surface_size: nullable(num({ exclusiveMinimum: 0 }), {
      description: "mm on the body; null: a 40th of its length",
    }),
    threads: nullable(int({ minimum: 1 })),
    turbulence: oneOfText(["sst", "sa", "laminar"], {
      description: "k-omega SST, Spalart-Allmaras, or laminar (low Reynolds numbers)",
      default: "sst",
    }),
    turbulence_intensity: num({ exclusiveMinimum: 0, exclusiveMaximum: 1, default: 0.01 }),
    up: vec(3, {
      description: "lift is along it (made normal to the stream); the ground is below",
      default: [0.0, 0.0, 1.0],
    }),
    upstream: num({ minimum: 1, maximum: 50, description: "domain: body lengths ahead", default: 5 }),
    viscosity: nullable(num({ exclusiveMinimum: 0 }), {
      description: "custom fluid: dynamic viscosity, Pa s",
    }),
    wall: oneOfText(["auto", "wall_functions", "resolved"], {
      description:
        "wall functions (first cell at y+ ~ 40; auto for RANS) or the boundary layer resolved (y+ ~ 1, many more cells)",
      default: "auto",
    }),
    y_plus: nullable(num({ exclusiveMinimum: 0 }), { description: "null: from wall" }),
  }),
};
