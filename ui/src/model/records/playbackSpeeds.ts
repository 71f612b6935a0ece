/** The speeds a video can be exported at, in the order the speed buttons show them. */
export const playbackSpeedOptions: readonly number[] = [0.25, 0.5, 1, 2, 4];
