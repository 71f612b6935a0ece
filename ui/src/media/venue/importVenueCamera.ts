// One camera of a camera folder becomes one video of the project; its files
// stay where they are and become the video's segments.
import { invoke } from "../../bridge/native";
import { videoFromProbe } from "../addVideoFile";
import {
  baseName,
  type MarkerData,
  type ProjectStore,
  type VideoMetadata,
  type VideoSegment,
  type VideoSource,
} from "../../model";
import { decideAnchorSemantics, hasLargeOverlap, overlapFailureText } from "./anchor";
import type { CameraGroup } from "./cameraGroups";
import { filterSegmentsByMarkerWindow } from "./markerWindow";
import { loadCameraOffsetMemory } from "./offsetMemory";
import type { VenueManifest } from "./venueManifest";

export interface CameraImportResult {
  cameraId: string;
  segmentCount: number;
  offsetFromMemory: boolean;
  lowConfidenceAnchor: boolean;
}

export interface VenueImportContext {
  markerData: MarkerData | null;
  manifest: VenueManifest;
}

interface ProbedFile {
  path: string;
  nameTimeMs: number | null;
  durationMs: number;
  creationTimeMs: number | null;
}

interface Layout {
  files: ProbedFile[];
  /** Each file's place on the video's time line. */
  startsMs: number[];
  anchorMs: number | null;
  lowConfidence: boolean;
}

const probe = (path: string) => invoke<VideoMetadata>("ffmpeg_probe", { videoPath: path });

/** The files end to end from 0, in their order. */
function endToEnd(files: ProbedFile[]): Layout {
  let at = 0;
  const startsMs = files.map((f) => {
    const start = at;
    at += f.durationMs;
    return start;
  });
  return { files, startsMs, anchorMs: null, lowConfidence: false };
}

/** Lays several probed files out on one time line; throws the overlap text. */
function layOut(probed: ProbedFile[], markerData: MarkerData | null, clockOffsetMs: number): Layout {
  let files = probed;
  let absolute: number[] | null = null;
  let lowConfidence = false;
  if (probed.every((f) => f.nameTimeMs !== null)) {
    absolute = probed.map((f) => f.nameTimeMs! + clockOffsetMs);
  } else {
    const byCreation = probed.slice().sort((a, b) => (a.creationTimeMs ?? 0) - (b.creationTimeMs ?? 0));
    const decision = decideAnchorSemantics(byCreation, markerData);
    if (decision) {
      files = byCreation;
      absolute = decision.startTimesMs.map((t) => t + clockOffsetMs);
      lowConfidence = decision.confidence === "assumed_end";
    }
  }
  if (!absolute) return endToEnd(files);
  if (hasLargeOverlap(files.map((f, i) => ({ startMs: absolute[i], durationMs: f.durationMs })))) {
    throw new Error(overlapFailureText(files.length));
  }
  const anchorMs = absolute[0];
  return { files, startsMs: absolute.map((t) => Math.max(0, t - anchorMs)), anchorMs, lowConfidence };
}

function videoOf(
  cameraId: string,
  layout: Layout,
  meta: VideoMetadata,
  project: ProjectStore,
  manifest: VenueManifest,
  rememberedOffsetMs: number | null,
): VideoSource {
  const { files, startsMs } = layout;
  const last = files.length - 1;
  const several = files.length > 1;
  const segments: VideoSegment[] = files.map((f, i) => ({ path: f.path, startMs: startsMs[i], durationMs: f.durationMs }));
  // Read after the probes: the user may have changed the defaults meanwhile.
  const { defaultPreSeconds, defaultPostSeconds } = project.getState();
  return {
    ...videoFromProbe(files[0].path, meta, { preSeconds: defaultPreSeconds, postSeconds: defaultPostSeconds }, layout.anchorMs),
    fileName: several ? `${cameraId}（${files.length} 段）` : baseName(files[0].path),
    durationMs: several ? startsMs[last] + files[last].durationMs : files[0].durationMs,
    timeOffsetMs: rememberedOffsetMs ?? 0,
    timeOffsetMode: rememberedOffsetMs !== null ? "manual" : "auto",
    provenance: {
      kind: "venue_package",
      cameraId,
      ...(manifest.venueName !== undefined ? { venueName: manifest.venueName } : {}),
    },
    ...(several ? { segments } : {}),
  };
}

/**
 * Probes the camera's files that lie near the marks, anchors them in time and
 * appends them as one video. Rejects with the failure's text; nothing is added then.
 */
export async function importVenueCamera(
  group: CameraGroup,
  { markerData, manifest }: VenueImportContext,
  project: ProjectStore,
): Promise<CameraImportResult> {
  const { cameraId } = group;
  const kept = filterSegmentsByMarkerWindow(group, markerData);
  if (kept.length === 0) throw new Error(`机位 ${cameraId} 没有与打点时间窗重叠的分段`);
  const clockOffsetMs = manifest.cameras.get(cameraId)?.clockOffsetMs ?? 0;

  let layout: Layout;
  let meta: VideoMetadata;
  if (kept.length === 1) {
    meta = await probe(kept[0].path);
    const captured = kept[0].startTimeMs ?? meta.creationTimeMs ?? null;
    const file: ProbedFile = { path: kept[0].path, nameTimeMs: kept[0].startTimeMs, durationMs: meta.durationMs, creationTimeMs: meta.creationTimeMs };
    layout = { files: [file], startsMs: [0], anchorMs: captured === null ? null : captured + clockOffsetMs, lowConfidence: false };
  } else {
    const probed: ProbedFile[] = [];
    for (const file of kept) {
      const m = await probe(file.path);
      probed.push({ path: file.path, nameTimeMs: file.startTimeMs, durationMs: m.durationMs, creationTimeMs: m.creationTimeMs ?? null });
    }
    layout = layOut(probed, markerData, clockOffsetMs);
    meta = await probe(layout.files[0].path);
  }

  const remembered = loadCameraOffsetMemory(cameraId, manifest.venueName);
  project.getState().addVideo(videoOf(cameraId, layout, meta, project, manifest, remembered));
  return {
    cameraId,
    segmentCount: kept.length,
    offsetFromMemory: remembered !== null,
    lowConfidenceAnchor: layout.lowConfidence,
  };
}
