import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { invoke } from "../bridge/native";
import { useStores } from "../kit/stores";
import { ModalFrame } from "../kit/ModalFrame";
import { failureText, formatClock } from "../model";
import { groupByCamera, scanVenueDirectory, type CameraGroup } from "../media/venue/cameraGroups";
import { importVenueCamera } from "../media/venue/importVenueCamera";
import { readVenueManifest, type VenueManifest } from "../media/venue/venueManifest";
import {
  cameraName,
  cameraRowDetail,
  importButtonText,
  importFailureLine,
  importSuccessLine,
  importSummary,
} from "./venueImportTexts";

const VENUE_INTRO =
  "选择存放比赛视频的目录：运动相机等设备的 SD 卡 / 手机拷出的 文件夹 / 球场提供的视频包（U 盘 / 网盘 / 共享目录）。 子目录或文件名前缀 = 机位；分段录制（如运动相机 30 分钟一段） 自动按时间拼接对齐。视频全程留在本机，不上传。";
const NO_MARKS_HINT = "提示：先在「云端球局」选好本场打点（或导入 .kest）， 导入时才能按时间窗自动筛掉无关分段。";
const calibrationHint = (zero: string) =>
  `画面与打点对不上时：在该机位卡片手动调「偏移」（一次校准全场生效， 下次导入同场地同机位自动套用）。时间轴 ${zero} 处即打点起点。`;

type Step =
  | { kind: "idle" }
  | { kind: "scanned"; groups: CameraGroup[]; manifest: VenueManifest }
  | { kind: "importing"; cameraId: string }
  | { kind: "done"; summary: string };

/** Turns a folder of match recordings into one video per ticked camera. */
export function VenueImportDialog({ onClose }: { onClose(): void }) {
  const { project, exportJob } = useStores();
  const markerData = useStore(project, (s) => s.markerData);
  const [step, setStep] = useState<Step>({ kind: "idle" });
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  // A closed dialog shows nothing more; an import under way still finishes its cameras.
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  const show = (next: Step) => {
    if (open.current) setStep(next);
  };

  const scan = async () => {
    try {
      const folder = await invoke<string | null>("pick_directory");
      if (folder === null || folder === undefined) return;
      const [entries, manifest] = await Promise.all([scanVenueDirectory(folder), readVenueManifest(folder)]);
      const groups = groupByCamera(entries);
      if (groups.length === 0) {
        exportJob.getState().setError({
          code: "VENUE_EMPTY",
          message: "该目录下没有可识别的视频文件（支持 mp4/mov，见球场视频包规范）",
        });
        return;
      }
      if (!open.current) return;
      setTicked(new Set(groups.map((g) => g.cameraId)));
      show({ kind: "scanned", groups, manifest });
    } catch (failure) {
      exportJob.getState().setError({ code: "VENUE_SCAN_FAILED", message: `扫描失败: ${failureText(failure)}` });
    }
  };

  const importTicked = async () => {
    if (step.kind !== "scanned") return;
    const { groups, manifest } = step;
    const marks = project.getState().markerData;
    const successes: string[] = [];
    const failures: string[] = [];
    for (const group of groups.filter((g) => ticked.has(g.cameraId))) {
      show({ kind: "importing", cameraId: group.cameraId });
      try {
        successes.push(importSuccessLine(await importVenueCamera(group, { markerData: marks, manifest }, project)));
      } catch (failure) {
        failures.push(importFailureLine(group.cameraId, failure));
      }
    }
    show({ kind: "done", summary: importSummary(successes, failures) });
  };

  const toggle = (cameraId: string) => {
    const next = new Set(ticked);
    if (!next.delete(cameraId)) next.add(cameraId);
    setTicked(next);
  };

  return (
    <ModalFrame label="导入视频目录" className="venue-dialog" onClose={onClose}>
      <div className="modal-header">
        <h2 className="modal-title">导入视频目录</h2>
        <button type="button" className="modal-close" onClick={onClose}>
          关闭
        </button>
      </div>

      {step.kind === "idle" && (
        <div className="modal-body">
          <p className="modal-text">{VENUE_INTRO}</p>
          {markerData === null && (
            <p className="modal-text modal-hint-warn">{NO_MARKS_HINT}</p>
          )}
          <button type="button" className="primary-button" onClick={() => void scan()}>
            选择目录…
          </button>
        </div>
      )}

      {step.kind === "scanned" && (
        <div className="modal-body">
          {step.manifest.venueName !== undefined && <p className="modal-text venue-name">场地：{step.manifest.venueName}</p>}
          <ul className="camera-rows">
            {step.groups.map((group) => (
              <li key={group.cameraId}>
                <label className="camera-row">
                  <input type="checkbox" checked={ticked.has(group.cameraId)} onChange={() => toggle(group.cameraId)} />
                  <span className="camera-row-text">
                    <span className="camera-row-name one-line" title={cameraName(group, step.manifest)}>
                      {cameraName(group, step.manifest)}
                    </span>
                    <span className="camera-row-detail">{cameraRowDetail(group, markerData)}</span>
                  </span>
                </label>
              </li>
            ))}
          </ul>
          <button type="button" className="primary-button" disabled={ticked.size === 0} onClick={() => void importTicked()}>
            {importButtonText(ticked.size)}
          </button>
        </div>
      )}

      {step.kind === "importing" && (
        <p className="modal-body modal-centred">正在导入机位 {step.cameraId}…（逐段读取时间信息，不复制视频文件）</p>
      )}

      {step.kind === "done" && (
        <div className="modal-body">
          <p className="modal-text venue-summary">{step.summary}</p>
          <p className="modal-text muted small">{calibrationHint(formatClock(0))}</p>
          <button type="button" className="primary-button" onClick={onClose}>
            完成
          </button>
        </div>
      )}
    </ModalFrame>
  );
}
