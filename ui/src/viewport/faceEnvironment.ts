/**
 * The face program's reflections: the prefiltered environment (cube-UV layout)
 * read for the diffuse and the specular light, doing less per fragment than
 * three's own lookup but the same arithmetic on the same values, so the pixels
 * are the same. A software renderer runs every branch of a shader whether it
 * is taken or not; three's lookup finds the face of the cube and the place on
 * it through nested branches (six divisions where one is used), twice for the
 * two levels of a rough reflection, and reads a second level for the diffuse
 * light although its roughness (1) always lands exactly on one level.
 *
 * Here a direction's face and place are found once, by selection, and each
 * level only scales and offsets them; the diffuse light reads its one level.
 * It replaces `envmap_physical_pars_fragment` of the standard material and
 * reuses the constants and `roughnessToMip` of `cube_uv_reflection_fragment`.
 */
export const FACE_ENVIRONMENT = /* glsl */ `
#ifdef USE_ENVMAP
#ifdef ENVMAP_TYPE_CUBE_UV
// The face of the cube a direction points at (0-5, as the environment's
// layout numbers them) and its place on that face in [0, 1].
float kCubeFace(vec3 direction, out vec2 place) {
  vec3 a = abs(direction);
  bool onX = a.x > a.z && a.x > a.y;
  bool onZ = !(a.x > a.z) && a.z > a.y;
  float face = onX ? (direction.x > 0.0 ? 0.0 : 3.0)
    : onZ ? (direction.z > 0.0 ? 2.0 : 5.0)
    : (direction.y > 0.0 ? 1.0 : 4.0);
  vec2 along = onX ? vec2(direction.x > 0.0 ? direction.z : - direction.z, direction.y)
    : onZ ? vec2(direction.z > 0.0 ? - direction.x : direction.x, direction.y)
    : vec2(- direction.x, direction.y > 0.0 ? - direction.z : direction.z);
  float across = onX ? a.x : onZ ? a.z : a.y;
  place = 0.5 * (along / across + 1.0);
  return face;
}

// One level of the environment at a face and place (mipInt as three's lookup
// names its levels).
vec3 kCubeLevel(sampler2D envMap, float face, vec2 place, float mipInt) {
  float filterInt = max(cubeUV_minMipLevel - mipInt, 0.0);
  mipInt = max(mipInt, cubeUV_minMipLevel);
  float faceSize = exp2(mipInt);
  highp vec2 uv = place * (faceSize - 2.0) + 1.0;
  bool lower = face > 2.0;
  uv.y += lower ? faceSize : 0.0;
  face = lower ? face - 3.0 : face;
  uv.x += face * faceSize;
  uv.x += filterInt * 3.0 * cubeUV_minTileSize;
  uv.y += 4.0 * (exp2(CUBEUV_MAX_MIP) - faceSize);
  uv.x *= CUBEUV_TEXEL_WIDTH;
  uv.y *= CUBEUV_TEXEL_HEIGHT;
  return textureLod(envMap, uv, 0.0).rgb;
}
#endif

vec3 getIBLIrradiance(const in vec3 normal) {
  #ifdef ENVMAP_TYPE_CUBE_UV
  vec3 worldNormal = transformNormalByInverseViewMatrix(normal, viewMatrix);
  vec2 place;
  float face = kCubeFace(envMapRotation * worldNormal, place);
  // Roughness 1 is the level cubeUV_m0 exactly.
  return PI * kCubeLevel(envMap, face, place, cubeUV_m0) * envMapIntensity;
  #else
  return vec3(0.0);
  #endif
}

vec3 getIBLRadiance(const in vec3 viewDir, const in vec3 normal, const in float roughness) {
  #ifdef ENVMAP_TYPE_CUBE_UV
  vec3 reflectVec = reflect(- viewDir, normal);
  reflectVec = normalize(mix(reflectVec, normal, pow4(roughness)));
  reflectVec = transformDirectionByInverseViewMatrix(reflectVec, viewMatrix);
  vec2 place;
  float face = kCubeFace(envMapRotation * reflectVec, place);
  float mip = clamp(roughnessToMip(roughness), cubeUV_m0, CUBEUV_MAX_MIP);
  float mipF = fract(mip);
  float mipInt = floor(mip);
  vec3 color0 = kCubeLevel(envMap, face, place, mipInt);
  vec3 color1 = kCubeLevel(envMap, face, place, mipInt + 1.0);
  return (mipF == 0.0 ? color0 : mix(color0, color1, mipF)) * envMapIntensity;
  #else
  return vec3(0.0);
  #endif
}
#endif`;
