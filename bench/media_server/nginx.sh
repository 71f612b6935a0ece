# Sourced by the media server benchmarks: the nginx they compare against.
# One worker, sendfile and tcp_nopush on, as a static server is usually set up.

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# write_nginx_conf DIR PORT ROOT: a fresh DIR with nginx.conf serving ROOT on 127.0.0.1:PORT.
write_nginx_conf() {
  local ngx=$1 port=$2 docs=$3
  rm -rf "$ngx"
  mkdir -p "$ngx/logs" "$ngx/tmp"
  cat >"$ngx/nginx.conf" <<CONF
worker_processes 1;
pid $ngx/nginx.pid;
error_log $ngx/logs/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $ngx/tmp;
  proxy_temp_path $ngx/tmp;
  fastcgi_temp_path $ngx/tmp;
  uwsgi_temp_path $ngx/tmp;
  scgi_temp_path $ngx/tmp;
  types { video/mp4 mp4; }
  server {
    listen 127.0.0.1:$port;
    root $docs;
  }
}
CONF
}
