/** The bottom strip: the timeline over the clip preview. */
export function TimelineStrip() {
  // The timeline and the clip preview replace this empty box once they exist.
  return <div className="timeline-empty">导入视频与打点文件后显示时间轴</div>;
}
