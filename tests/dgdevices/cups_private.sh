#!/usr/bin/env bash
# A private print server for the PRINTER device's tests: cupsd with a server
# root of its own under DIR, listening only on the Unix socket DIR/cups.sock,
# with one queue "jixtest" (the default destination) whose backend copies
# each job into DIR/out/job-N (its title, options and "copies=N", a line
# each, into job-N.options). With JIX_CUPS_SECOND=1 in the environment a
# second queue "jixtest2" of the same kind is there too. Nothing outside DIR is touched.
#
#   cups_private.sh start DIR [PAPER]   starts it; prints the socket's path
#
# PAPER is the queue's default paper, Letter (the default) or A4: the queue
# then has a description of its papers (Letter and A4, printable area 1/4
# inch in from the sides and 1/2 inch from top and bottom) that passes PDF
# through unchanged. PAPER "raw" makes a raw queue with no paper at all.
#   cups_private.sh stop DIR            stops the server it started in DIR
#
# Clients reach it with CUPS_SERVER=DIR/cups.sock. Both commands are bounded
# in time (about 10 seconds each); start fails (status 1) when the server
# does not come up, status 77 when cupsd is not installed.
set -u

cmd=${1:-}
dir=${2:-}
paper=${3:-Letter}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR [PAPER]" >&2; exit 2; }

cupsd_bin=""
for c in /usr/sbin/cupsd /usr/local/sbin/cupsd; do
  [ -x "$c" ] && { cupsd_bin=$c; break; }
done

stop() {
  [ -f "$dir/cupsd.pid" ] || return 0
  local pid
  pid=$(cat "$dir/cupsd.pid")
  rm -f "$dir/cupsd.pid"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
  return 0
}

start() {
  [ -n "$cupsd_bin" ] || { echo "cupsd is not installed" >&2; exit 77; }
  mkdir -p "$dir"/{root/ppd,root/ssl,spool/tmp,cache,state/certs,log,out,bin/backend}
  ln -sfn /usr/lib/cups/daemon "$dir/bin/daemon"
  ln -sfn /usr/lib/cups/notifier "$dir/bin/notifier"
  mkdir -p "$dir/bin/filter" "$dir/bin/cgi-bin"
  # The backend runs as the server's user: every folder on the way to out/
  # must let it through.
  chmod 755 "$dir" "$dir/bin" "$dir/bin/backend"
  chmod 1777 "$dir/out" "$dir/spool/tmp"
  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then user_line="User lp"; fi

  cat >"$dir/bin/backend/jixfile" <<'EOF'
#!/bin/sh
# Copies the job (the file argument, or standard input) to the folder of the
# device URI jixfile:/FOLDER as job-ID.
if [ $# -eq 0 ]; then echo 'direct jixfile "Unknown" "JIX test file"'; exit 0; fi
umask 022
folder=${DEVICE_URI#jixfile:}
out="$folder/job-$1"
if [ $# -ge 6 ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi || exit 1
printf '%s\n%s\ncopies=%s\n' "$3" "$5" "$4" >"$out.options"
mv "$out.part" "$out"
exit 0
EOF
  chmod 755 "$dir/bin/backend/jixfile"

  cat >"$dir/root/cups-files.conf" <<EOF
$user_line
SystemGroup root
ServerRoot $dir/root
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
Sandboxing Relaxed
EOF
  cat >"$dir/root/cupsd.conf" <<EOF
LogLevel warn
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultPaperSize ${paper/raw/Letter}
MaxJobs 0
PreserveJobFiles No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$dir/root/printers.conf" <<EOF
<DefaultPrinter jixtest>
Info JIX test queue
DeviceURI jixfile:$dir/out
State Idle
Type 4
Accepting Yes
Shared No
</DefaultPrinter>
EOF
  if [ "${JIX_CUPS_SECOND:-0}" = 1 ]; then
    cat >>"$dir/root/printers.conf" <<EOF
<Printer jixtest2>
Info JIX second test queue
DeviceURI jixfile:$dir/out
State Idle
Type 4
Accepting Yes
Shared No
</Printer>
EOF
  fi
  chmod 600 "$dir/root/printers.conf"
  rm -f "$dir/root/ppd/jixtest.ppd" "$dir/root/ppd/jixtest2.ppd"
  if [ "$paper" != raw ]; then
    sed "s/@PAPER@/$paper/" >"$dir/root/ppd/jixtest.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "JIXTEST.PPD"
*Manufacturer: "JIX"
*Product: "(JIX test)"
*ModelName: "JIX test"
*ShortNickName: "JIX test"
*NickName: "JIX test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: @PAPER@
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: @PAPER@
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: @PAPER@
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: @PAPER@
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
EOF
    if [ "${JIX_CUPS_SECOND:-0}" = 1 ]; then cp "$dir/root/ppd/jixtest.ppd" "$dir/root/ppd/jixtest2.ppd"; fi
  fi

  rm -f "$dir/cups.sock"
  CUPS_SERVERROOT="$dir/root" "$cupsd_bin" -f -c "$dir/root/cupsd.conf" -s "$dir/root/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  for _ in $(seq 1 100); do
    if [ -S "$dir/cups.sock" ]; then
      echo "$dir/cups.sock"
      exit 0
    fi
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "cupsd did not start; its log:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
  stop
  exit 1
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR [PAPER]" >&2; exit 2 ;;
esac
