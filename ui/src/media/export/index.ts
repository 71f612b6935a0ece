// Clip export: the pipelines that turn planned clips into files, and the entry point the start button calls.
export { angleLetter, applyAngleOverrides } from "./angles";
export { applySegmentOverrides } from "./applySegmentOverrides";
export { cutClip, type CutOptions } from "./cutClip";
export { runMultiAngleInterleavedPipeline, runPerAnglePipeline, type MultiAngleResult } from "./multiAnglePipelines";
export { runSingleVideoPipeline, type SingleVideoResult } from "./singleVideoPipeline";
export { canStartExport, startClipping, type ExportStores } from "./startClipping";
export { useClipExport, type ClipExport } from "./useClipExport";
