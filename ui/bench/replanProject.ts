// The benchmark project: a four-camera game with trims and camera choices,
// shared by the Node benchmark and the one that runs in the app's web view.
import type { DotRecord, HighlightCandidate, MarkerData, ScoreUpdate } from "../src/model/records/marks";
import { clipKey } from "../src/model/records/keys";
import { createEditorStore } from "../src/model/stores/editorStore";
import { createProjectStore, type ProjectStore } from "../src/model/stores/projectStore";
import { BASE_MS, candidate, dot, random, video } from "../src/model/testing/fixtures";

const ACTIONS = ["射门", "进球", "犯规", "传球", "扣篮", "三分"];
const DEVICES = [
  { endpointId: "ring-1", deviceType: "ring" },
  { endpointId: "band-1", deviceType: "band" },
  { deviceType: "ring" },
];

/** n marks about 4 s apart, a score for one in ten, a candidate for one in eight (some ignored). */
export function gameMarks(n: number): MarkerData {
  const rnd = random(n);
  const dots: DotRecord[] = [];
  const scores: ScoreUpdate[] = [];
  const candidates: HighlightCandidate[] = [];
  let t = 5_000;
  for (let i = 0; i < n; i++) {
    t += 1_000 + Math.floor(rnd() * 6_000);
    const scoring = rnd() < 0.1;
    const fields: Partial<DotRecord> = { ...DEVICES[i % DEVICES.length] };
    if (scoring) {
      fields.linkedScoreEventUuid = `score-${i}`;
      scores.push({ eventUuid: `score-${i}`, tRelMs: t + 500, side: rnd() < 0.5 ? "home" : "away", scoreHomeAfter: i, scoreAwayAfter: 0 });
    }
    dots.push(dot(`m-${i}`, t, scoring ? "进球" : ACTIONS[Math.floor(rnd() * ACTIONS.length)], fields));
    if (i % 8 === 0) {
      candidates.push(candidate(`c-${i}`, t, { clipStartOffsetMs: -8_000, clipEndOffsetMs: 3_000, status: rnd() < 0.2 ? "ignored" : "candidate" }));
    }
  }
  return { sportType: "足球", dotRecords: dots, candidateHighlights: candidates, scoreUpdates: scores, totalDots: n };
}

export function project(n: number): ProjectStore {
  const marks = gameMarks(n);
  const end = marks.dotRecords[n - 1].recordingTimeMs + 60_000;
  const editor = createEditorStore();
  const store = createProjectStore(editor);
  store.getState().setMarker("/bench/game.json", "game.json", marks);
  // Capture times: start-writing cameras, one end-writing camera, one set by hand.
  store.getState().addVideo(video("A", { creationTimeMs: BASE_MS - 2_000, durationMs: end }));
  store.getState().addVideo(video("B", { creationTimeMs: BASE_MS + 1_500, durationMs: end, width: 1280, height: 720 }));
  store.getState().addVideo(video("C", { creationTimeMs: BASE_MS + end - 4_000, durationMs: end, hasAudio: false }));
  store.getState().addVideo(video("D", { creationTimeMs: null, durationMs: end, timeOffsetMs: 750, timeOffsetMode: "manual" }));
  store.getState().setOutputMode("multi_angle_merged");
  // A few trims and camera choices, so every re-plan also prunes them.
  const { segmentsByVideo, segments } = store.getState().multiAnglePlan!;
  for (const id of ["A", "C"]) {
    for (const clip of segmentsByVideo.get(id)!.slice(0, 5)) {
      editor.getState().setSegmentOverride(clipKey(clip), { startMs: clip.startMs + 500, endMs: clip.endMs });
    }
  }
  for (const clip of segments.slice(0, 8)) editor.getState().setAngleOverride(String(clip.sourceDotIds[0]), "D");
  return store;
}

/** The edit every re-plan in the benchmarks answers: one pre-seconds change on camera B, toggling 10 and 11. */
export function preSecondsToggle(store: ProjectStore): () => void {
  let pre = 10;
  return () => {
    pre = pre === 10 ? 11 : 10;
    store.getState().updateVideoClipSettings("B", { preSeconds: pre });
  };
}

/** The edit that re-plans every camera: the same marks loaded again, as a fresh copy. */
export function marksReloaded(store: ProjectStore): () => void {
  return () => {
    const marks = store.getState().markerData!;
    store.getState().setMarker("/bench/game.json", "game.json", { ...marks, dotRecords: marks.dotRecords.slice() });
  };
}
