import { describe, expect, it } from "vitest";
import type { DotRecord, HighlightCandidate } from "../records/marks";
import type { OutputMode } from "../records/plan";
import type { VideoSource } from "../records/video";
import { BASE_MS, candidate, dot, marks, random, video } from "../testing/fixtures";
import { plainPlanProject } from "../testing/plainPlan";
import { planProject } from "./planProject";

const ACTIONS = ["射门", "进球", "犯规"];
const ENDPOINTS = ["ring-1", "band-1", "unknown:ring"];
const MODES: OutputMode[] = ["clips", "merged", "both", "multi_angle_merged"];

/** A project with the awkward cases mixed in: repeated and numeric ids, marks out of order, filters, no overlap. */
function generated(seed: number, size: number) {
  const rnd = random(seed);
  const pick = <T>(xs: readonly T[]) => xs[Math.floor(rnd() * xs.length)];
  const subset = (xs: readonly string[]) => (rnd() < 0.5 ? null : new Set(xs.filter(() => rnd() < 0.6)));
  const dots: DotRecord[] = [];
  const candidates: HighlightCandidate[] = [];
  let t = Math.floor(rnd() * 20_000);
  for (let i = 0; i < size; i++) {
    const step = rnd();
    t += step < 0.1 ? -Math.floor(rnd() * 30_000) : step < 0.2 ? 0 : Math.floor(rnd() * 9_000);
    const id = rnd() < 0.05 && i > 0 ? dots[Math.floor(rnd() * i)].id : rnd() < 0.3 ? i : `d${i}`;
    const endpoint = pick(ENDPOINTS);
    const fields: Partial<DotRecord> = endpoint.startsWith("unknown:") ? { deviceType: "ring" } : { endpointId: endpoint };
    if (rnd() < 0.15) fields.linkedScoreEventUuid = `s${i}`;
    if (rnd() < 0.02) fields.timestamp = "not a time";
    dots.push(dot(id, t, pick(ACTIONS), fields));
    if (rnd() < 0.1) {
      candidates.push(candidate(`c${i}`, t, { clipStartOffsetMs: -8_000, clipEndOffsetMs: 3_000, status: rnd() < 0.3 ? "ignored" : "candidate" }));
    }
  }
  const span = Math.max(0, ...dots.map((d) => d.recordingTimeMs)) + 30_000;
  const videos: VideoSource[] = [];
  const count = 1 + Math.floor(rnd() * 4);
  for (let v = 0; v < count; v++) {
    const durationMs = Math.floor(span * (0.3 + rnd()));
    const capture = pick([BASE_MS, BASE_MS - 5_000, BASE_MS + 12_000, BASE_MS + durationMs - 3_000, BASE_MS + 86_400_000, null]);
    const manual = rnd() < 0.25;
    videos.push(video(rnd() < 0.05 && v > 0 ? videos[0].id : `V${v}`, {
      creationTimeMs: capture,
      durationMs,
      preSeconds: pick([0, 2.5, 10, 60]),
      postSeconds: pick([0, 2, 5]),
      selectedActions: subset(ACTIONS),
      selectedEndpoints: subset(ENDPOINTS),
      timeOffsetMode: manual ? "manual" : "auto",
      timeOffsetMs: manual ? Math.floor((rnd() - 0.5) * 40_000) : 0,
      hasAudio: rnd() < 0.8,
      width: pick([1920, 1280]),
    }));
  }
  return { videos, marks: marks(dots, candidates), mode: pick(MODES) };
}

describe("planProject on generated projects", () => {
  it.each([
    ["small projects", 400, 12],
    ["larger projects", 40, 300],
  ])("plans %s exactly as the plain re-plan does", (_name, projects, size) => {
    for (let seed = 1; seed <= projects; seed++) {
      const { videos, marks: m, mode } = generated(seed * 7919 + size, Math.floor(size * (0.5 + seed % 3 / 2)));
      expect(planProject(videos, m, mode), `seed ${seed}`).toEqual(plainPlanProject(videos, m, mode));
    }
  });
});
