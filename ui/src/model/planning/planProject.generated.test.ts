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

/** One random edit of the kind the video cards make; some put a value back as it was. */
function edited(videos: VideoSource[], rnd: () => number): VideoSource[] {
  const i = Math.floor(rnd() * videos.length);
  const v = videos[i];
  const next = videos.slice();
  const r = rnd();
  if (r < 0.35) next[i] = { ...v, preSeconds: v.preSeconds === 10 ? 11 : 10 };
  else if (r < 0.5) next[i] = { ...v, postSeconds: v.postSeconds + 1 };
  else if (r < 0.65) next[i] = { ...v, timeOffsetMode: "manual", timeOffsetMs: v.timeOffsetMs + Math.floor((rnd() - 0.5) * 20_000) };
  else if (r < 0.8) next[i] = { ...v, selectedActions: v.selectedActions === null ? new Set([ACTIONS[0]]) : null };
  else if (r < 0.9) next.reverse();
  else next[i] = { ...v, durationMs: Math.floor(v.durationMs * 0.9) };
  return next;
}

describe("planProject on generated projects", () => {
  it("re-plans a run of edits exactly as the plain re-plan does, and leaves earlier plans as they were", () => {
    for (let seed = 1; seed <= 60; seed++) {
      const rnd = random(seed);
      const project = generated(seed * 104_729, 40 + (seed % 4) * 60);
      let videos = project.videos;
      let m = project.marks;
      const earlier: [ReturnType<typeof planProject>, unknown][] = [];
      for (let step = 0; step < 12; step++) {
        if (step === 6) m = { ...m, dotRecords: m.dotRecords.slice() }; // the same marks loaded again
        else videos = edited(videos, rnd);
        const plan = planProject(videos, m, project.mode);
        expect(plan, `seed ${seed} step ${step}`).toEqual(plainPlanProject(videos, m, project.mode));
        earlier.push([plan, structuredClone(plan)]);
      }
      for (const [plan, copy] of earlier) expect(plan).toEqual(copy);
    }
  });


  it("hands out lists of its own: emptying one changes no later plan", () => {
    for (let seed = 1; seed <= 20; seed++) {
      const { videos, marks: m, mode } = generated(seed * 31, 80);
      const first = planProject(videos, m, mode);
      first.segments.length = 0;
      for (const list of first.multiAnglePlan?.segmentsByVideo.values() ?? []) list.length = 0;
      expect(planProject(videos, m, mode), `seed ${seed}`).toEqual(plainPlanProject(videos, m, mode));
    }
  });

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
