export function App() {
  return (
    <div className="app">
      <header className="app-header">
        <div className="app-title">
          <h1>Kestrova Studio</h1>
          <span className="app-subtitle">视频打点剪辑</span>
        </div>
      </header>
      <main className="app-main" />
    </div>
  );
}
