#!/bin/sh
# The device behind the printing tests' queue: a backend of the print service, run by the
# service for each job. Its address names the folder it prints into ("kestaltest:/folder"):
# each job's document lands there whole as job-<id>.pdf (written beside, then renamed), or
# not at all. While the folder holds a file named "fail" the device fails every job, as a
# printer that reports an error does.
# A file named "stop" tells the device what to do with the next job it is given, once (the
# device takes it as "held-<id>"): "before PID" stops the print service (process PID) as a
# service that stops answering, then waits before printing the job; "after PID" prints the
# job, then stops the service; "wait" waits before printing the job with the service
# answering on. A device waits until "held-<id>" is removed (or its folder is), then prints
# the job; the service ends it when the job is cancelled meanwhile. Once it has stopped the
# service, or begun to wait, or is about to fail a job, the device says so with a file
# "acted-<id>" (the relay holds back the reply to the job's release until then). The job's
# name, as the service gives it, goes beside the document as job-<id>.name.
if [ $# -eq 0 ]; then
  # Asked which devices it serves.
  echo 'direct kestaltest "Unknown" "Kestal test device"'
  exit 0
fi
folder=${DEVICE_URI#kestaltest:}
job=$1
acted() { : >"$folder/acted-$job"; }
if [ -e "$folder/fail" ]; then
  acted
  echo "ERROR: the test device fails job $job" >&2
  exit 1
fi
order='' service=''
if mv -f -- "$folder/stop" "$folder/held-$job" 2>/dev/null; then
  read -r order service <"$folder/held-$job"
fi
case $order in
  before) kill -STOP "$service"; acted ;;
  wait) acted ;;
  *) rm -f -- "$folder/held-$job" ;;
esac
# The wait: each pause detached from the device's input and output, so that nothing of it
# outlives the device holding what the service reads from the device.
while [ -e "$folder/held-$job" ]; do
  sleep 0.05 </dev/null >/dev/null 2>&1
done
part="$folder/.job-$job.part"
printf '%s' "$3" >"$folder/job-$job.name"
if [ $# -ge 6 ]; then cat -- "$6"; else cat; fi >"$part" && mv -f -- "$part" "$folder/job-$job.pdf"
status=$?
if [ "$order" = after ]; then kill -STOP "$service"; acted; fi
exit $status
