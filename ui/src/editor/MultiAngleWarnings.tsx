import { useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { warningSections } from "./planTexts";

/** What a several-camera export will adjust or skip. */
export function MultiAngleWarnings() {
  const { project } = useStores();
  const warnings = useStore(project, (s) => s.multiAnglePlan?.warnings);
  const videos = useStore(project, (s) => s.videos);
  const sections = useMemo(() => (warnings ? warningSections(warnings, videos) : []), [warnings, videos]);
  if (sections.length === 0) return null;
  return (
    <section className="warning-box" aria-label="多视角剪辑提示">
      <h3 className="warning-box-title">多视角剪辑提示</h3>
      {sections.map((section) => (
        <div key={section.kind} className="warning-section">
          <div className="warning-section-title">{section.title}</div>
          <ul>
            {section.lines.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        </div>
      ))}
    </section>
  );
}
