// The viewport benchmark's floor: the synthetic fixture's triangles in a plain three.js scene with
// one material and two lights, each orbit step drawn and waited for as the page's frames are.
// With the page's look, the scene also has what the viewport's look costs on any renderer: an
// anti-aliased context with a stencil buffer, double-sided faces and a room's reflections.
import * as THREE from "three";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";
import { syntheticBodies } from "../src/mesh/demoBodies";

/** Puts a canvas of width × height on the page and the fixture's bodies in its scene. */
export function start(width: number, height: number, look: "plain" | "page" = "plain") {
  const page = look === "page";
  const renderer = new THREE.WebGLRenderer({ antialias: page, stencil: page });
  renderer.setPixelRatio(1);
  renderer.setSize(width, height);
  document.body.appendChild(renderer.domElement);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0xf0f2f5);
  scene.add(new THREE.AmbientLight(0xffffff, 0.6));
  const sun = new THREE.DirectionalLight(0xffffff, 1.8);
  sun.position.set(1, -2, 3);
  scene.add(sun);
  const material = new THREE.MeshStandardMaterial({
    color: 0x8fa3bf,
    roughness: 0.6,
    side: page ? THREE.DoubleSide : THREE.FrontSide,
  });
  if (page) {
    const generator = new THREE.PMREMGenerator(renderer);
    scene.environment = generator.fromScene(new RoomEnvironment(), 0.04, 0.1, 100, { size: 64 }).texture;
    generator.dispose();
  }
  const bounds = new THREE.Box3();
  let triangles = 0;
  for (const body of syntheticBodies()) {
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.BufferAttribute(body.positions, 3));
    geometry.setAttribute("normal", new THREE.BufferAttribute(body.normals, 3));
    geometry.setIndex(new THREE.BufferAttribute(body.indices, 1));
    geometry.computeBoundingBox();
    bounds.union(geometry.boundingBox!);
    triangles += body.indices.length / 3;
    scene.add(new THREE.Mesh(geometry, material));
  }
  const centre = bounds.getCenter(new THREE.Vector3());
  const radius = bounds.getBoundingSphere(new THREE.Sphere()).radius;
  const camera = new THREE.PerspectiveCamera(45, width / height, radius / 100, radius * 10);
  camera.up.set(0, 0, 1);
  const distance = radius / Math.sin(((camera.fov / 2) * Math.PI) / 180);
  const offset = new THREE.Vector3(1, -1, 0.8).normalize().multiplyScalar(distance);
  const place = () => {
    camera.position.copy(centre).add(offset);
    camera.lookAt(centre);
  };
  place();
  const gl = renderer.getContext();
  // A pixel read waits until the GPU process has drawn the frame; the first one uploads.
  renderer.render(scene, camera);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));

  /** Orbits by 0.01 rad about the vertical and draws, answering the time until the frame is drawn. */
  const orbitFrameMs = () => {
    const begin = performance.now();
    offset.applyAxisAngle(camera.up, 0.01);
    place();
    renderer.render(scene, camera);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    return performance.now() - begin;
  };
  return { orbitFrameMs, triangles };
}
